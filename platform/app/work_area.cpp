/*
 * Gives the primary screen's available geometry as the work area. A rectangle set by a test takes
 * its place until it is reset to nullopt.
 */
#include "work_area.h"

#include "app_log.h"

#include <QGuiApplication>
#include <QScreen>

namespace WorkArea {

namespace {
std::optional<QRect> overrideArea;
}

QRect rect()
{
    if (overrideArea)
        return *overrideArea;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        qCWarning(lcApp) << "no screen: the work area is empty";
        return {};
    }
    return screen->availableGeometry();
}

void setOverride(std::optional<QRect> area)
{
    overrideArea = area;
}

} // namespace WorkArea
