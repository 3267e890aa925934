#pragma once
// What the window manager shows as a window's title: its _NET_WM_NAME as the X server
// holds it (not what the program believes its title is), and the windows of a process.
#include <QList>
#include <QString>
#include <optional>

namespace ServerWindows {

// The title of the X window with that id; nullopt when the window or its title is not
// there (yet). An empty title is an empty text.
std::optional<QString> title(quint32 windowId);

// The X windows on screen that belong to the process (by _NET_WM_PID).
QList<quint32> windowsOf(qint64 pid);

// The first window of the process whose title is exactly that text; 0 when none.
quint32 findByTitle(qint64 pid, const QString &title);

} // namespace ServerWindows
