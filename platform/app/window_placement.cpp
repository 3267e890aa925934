#include "window_placement.h"

#include "x11_display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

namespace {

// Windows this close count as sitting at the same place: a window centred on the whole
// screen and one centred on its free area differ by half a panel's height.
constexpr int Nearby = Step / 2;

bool isTaken(const QPoint &corner, const QList<QPoint> &taken)
{
    for (const QPoint &other : taken) {
        if ((other - corner).manhattanLength() <= Nearby)
            return true;
    }
    return false;
}

} // namespace

QPoint cascadedCentre(const QSize &size, const QRect &area, const QList<QPoint> &taken)
{
    QPoint corner(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
    // One step per window at most: there cannot be more windows in the way.
    for (int i = 0; i <= taken.size() && isTaken(corner, taken); ++i) {
        corner += QPoint(Step, Step);
        if (corner.x() + size.width() > area.right() + 1 || corner.y() + size.height() > area.bottom() + 1)
            corner = area.topLeft();
    }
    return corner;
}

QList<QPoint> takenCorners()
{
    using X11Display::reply;
    QList<QPoint> corners;
    xcb_connection_t *c = X11Display::connection();
    const xcb_atom_t clientList = X11Display::atom("_NET_CLIENT_LIST");
    if (!c || clientList == XCB_ATOM_NONE)
        return corners;
    const xcb_atom_t frameExtents = X11Display::atom("_NET_FRAME_EXTENTS");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto list = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (!list || list->format != 32)
        return corners;
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i) {
        const auto origin = reply(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, windows[i], root, 0, 0), nullptr));
        if (!origin)
            continue;
        // The frame's corner: the window manager's border and title bar lie outside the window.
        QPoint corner(origin->dst_x, origin->dst_y);
        const auto extents = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, windows[i], frameExtents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
            const auto *sides = static_cast<const quint32 *>(xcb_get_property_value(extents.get()));
            corner -= QPoint(int(sides[0]), int(sides[2])); // left, top
        }
        corners.append(corner);
    }
    return corners;
}

void placeCentred(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Qt's coordinates are logical pixels, the window system's are device pixels.
    const qreal ratio = screen->devicePixelRatio();
    QList<QPoint> taken;
    for (const QPoint &corner : takenCorners())
        taken.append((QPointF(corner) / ratio).toPoint());
    window->move(cascadedCentre(window->size(), screen->availableGeometry(), taken));
}

} // namespace WindowPlacement
