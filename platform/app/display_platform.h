#pragma once
// The window system the suite's programs draw on. Their windows place themselves (the
// agent's message window slides up above the tray, its notice box sits at the corner of
// the work area, the outside programs open beside a window of the suite), which a Wayland
// compositor does not allow a client. In a Wayland session they therefore run through
// XWayland, unless the user has chosen a platform himself.
#include <QByteArray>

namespace DisplayPlatform {

struct Session
{
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray sessionType;     // XDG_SESSION_TYPE
    QByteArray x11Display;      // DISPLAY
    bool platformArgument = false; // -platform on the command line
};

// The platform to set for that session; empty when the choice is left to Qt (or the user).
QByteArray choose(const Session &session);

// Reads the session from the environment and argv and sets QT_QPA_PLATFORM when choose()
// names a platform. Call before the application object is constructed. Returns argc
// itself, so that it can sit in the application's constructor before Qt's.
int &prepare(int &argc, char **argv);

} // namespace DisplayPlatform
