#pragma once
// Where a window opens: centred on the screen's free area, and moved a step down and to
// the right for as long as another window already sits at that place or is centred there, as desktop
// programs cascade their windows, so a new window never hides one exactly.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace WindowPlacement {

constexpr int Step = 30;

// The top-left corner for a window of that size on that area, away from the corners and
// centres of the taken frames.
// The cascade starts again at the area's top-left corner where it would leave the area.
QPoint cascadedCentre(const QSize &size, const QRect &area, const QList<QRect> &taken);

// The frames of the windows already on the desktop, in the window system's pixels; empty
// where the window system does not tell.
QList<QRect> takenFrames();

// Moves the window (not yet shown) to cascadedCentre() on its screen.
void placeCentred(QWidget *window);

} // namespace WindowPlacement
