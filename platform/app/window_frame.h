#pragma once
// The frame a window manager draws round a top-level window: title bar and borders. Qt's
// move() places the frame and resize() sets the client area, but how large the frame is
// is known only once the window manager has framed the shown window; before that, and on
// a desktop without a window manager, the frame is the client area alone. Positions that
// must keep a whole window inside the work area are computed from the frame's size.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace WindowFrame {

// The size of the window with its frame, as the window manager drew it when the window
// was last shown.
QSize size(const QWidget *window);
// After show(): serves events until the window manager has framed the window, at most
// timeoutMs. False when no frame came (no window manager, or one that draws none).
bool waitUntilFramed(QWidget *window, int timeoutMs);

// The top-left corner for a frame of that size at `wanted`, moved into the area as far as
// the frame fits.
QPoint insideArea(QPoint wanted, QSize frameSize, const QRect &area);
// Keeps a top-level window where `place` says for its frame's size, moved into the work
// area where it would stick out: at once, whenever it is shown, and again once the window
// manager has framed it. The window's own moves afterwards (the user dragging it) are left alone.
void keepInWorkArea(QWidget *window, std::function<QPoint(QSize frameSize)> place);

} // namespace WindowFrame
