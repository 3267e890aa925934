#include "display_platform.h"

#include "app_log.h"

#include <cstring>

namespace DisplayPlatform {

QByteArray choose(const Session &session)
{
    if (!session.qpaPlatform.isEmpty() || session.platformArgument)
        return {};
    const bool wayland = !session.waylandDisplay.isEmpty()
                         || session.sessionType.compare("wayland", Qt::CaseInsensitive) == 0;
    // Without an X server (no XWayland) xcb could not start at all.
    if (!wayland || session.x11Display.isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

int &prepare(int &argc, char **argv)
{
    Session session;
    session.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    session.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    session.sessionType = qgetenv("XDG_SESSION_TYPE");
    session.x11Display = qgetenv("DISPLAY");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0
            || std::strncmp(argv[i], "-platform=", 10) == 0) {
            session.platformArgument = true;
            break;
        }
    }
    const QByteArray platform = choose(session);
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
        qCInfo(lcApp) << "Wayland session: the windows go through XWayland (" << platform
                      << "); set QT_QPA_PLATFORM to choose otherwise";
    }
    return argc;
}

} // namespace DisplayPlatform
