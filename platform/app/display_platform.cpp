/*
 * Forces Qt's xcb platform in a Wayland session that also offers an X display, unless
 * QT_QPA_PLATFORM is already set.
 */
#include "display_platform.h"

#include <QByteArray>

namespace DisplayPlatform {

void preferX11()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                         || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace DisplayPlatform
