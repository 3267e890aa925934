#pragma once
// Windows as the X server and the window manager see them, read with the desktop's own
// tools (xprop, xwininfo, xdotool): the work area that the window manager keeps free of
// panels (_NET_WORKAREA) and a window's frame, its client area widened by the frame the
// window manager drew round it (_NET_FRAME_EXTENTS). For system tests on the desktop of
// scripts/with-desktop.sh.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

namespace DesktopWindows {

// The work area of the first desktop; the whole screen when no window manager says.
QRect workArea();

struct Window
{
    QString id;            // as the desktop's tools take it
    bool found = false;
    bool viewable = false; // mapped, its parents too
    QRect client;          // the window's own area, in screen coordinates
    QMargins extents;      // the frame round it; none without a window manager
    QRect frame() const { return client.marginsAdded(extents); }
};
Window window(const QString &id);
Window window(unsigned long long id);
// The window once it is mapped and the window manager has framed it; found is false when
// that did not happen within the time.
Window framedWindow(unsigned long long id, int timeoutMs = 10000);

// The top-level windows of a process whose title matches the pattern (empty: any).
QStringList windowsOf(qint64 pid, const QString &titlePattern = {});
// The first of them that is mapped; found is false when there is none.
Window viewableWindowOf(qint64 pid, const QString &titlePattern = {});

// The title of the X window with that id, its _NET_WM_NAME as the X server holds it;
// nullopt when the window or its title is not there (yet). An empty title is an empty text.
std::optional<QString> title(quint32 windowId);
// The first mapped window of the process whose title is exactly that text; 0 when none.
quint32 findByTitle(qint64 pid, const QString &title);

// Makes the window the active one and types the keys into it (xdotool key syntax).
// Alt+F4 goes to the window manager, which asks the active window to close, as its title
// bar's close button does.
bool typeInto(const QString &id, const QStringList &keys);
// Types the keys to whatever has the keyboard (an open menu holds it).
bool type(const QStringList &keys);

} // namespace DesktopWindows
