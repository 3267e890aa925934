#include "window_placement.h"

#include "x11_display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

namespace {

// Windows this close count as sitting at the same place: a window centred on the whole
// screen and one centred on its free area differ by half a panel's height.
constexpr int Nearby = Step / 2;

// A window of another size centred at the same place hides the smaller one as surely as one
// at the same corner does, so centres are compared too. Their tolerance is a whole step, as
// the new window's frame is not known yet: its title bar moves its centre a little down.
bool isTaken(const QRect &window, const QList<QRect> &taken)
{
    for (const QRect &other : taken) {
        if ((other.topLeft() - window.topLeft()).manhattanLength() <= Nearby
            || (other.center() - window.center()).manhattanLength() < Step)
            return true;
    }
    return false;
}

} // namespace

QPoint cascadedCentre(const QSize &size, const QRect &area, const QList<QRect> &taken)
{
    // A window larger than the area keeps its title bar on the screen, where it can be moved.
    QPoint corner(area.x() + std::max(0, (area.width() - size.width()) / 2),
                  area.y() + std::max(0, (area.height() - size.height()) / 2));
    // Two steps per window at most, one for its corner and one for its centre: there cannot
    // be more windows in the way.
    for (int i = 0; i <= 2 * taken.size() && isTaken(QRect(corner, size), taken); ++i) {
        corner += QPoint(Step, Step);
        if (corner.x() + size.width() > area.right() + 1 || corner.y() + size.height() > area.bottom() + 1)
            corner = area.topLeft();
    }
    return corner;
}

QList<QRect> takenFrames()
{
    using X11Display::reply;
    QList<QRect> frames;
    xcb_connection_t *c = X11Display::connection();
    const xcb_atom_t clientList = X11Display::atom("_NET_CLIENT_LIST");
    if (!c || clientList == XCB_ATOM_NONE)
        return frames;
    const xcb_atom_t frameExtents = X11Display::atom("_NET_FRAME_EXTENTS");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto list = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (!list || list->format != 32)
        return frames;
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i) {
        const auto origin = reply(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, windows[i], root, 0, 0), nullptr));
        const auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, windows[i]), nullptr));
        if (!origin || !geometry)
            continue;
        // The frame: the window manager's border and title bar lie outside the window.
        QRect frame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const auto extents = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, windows[i], frameExtents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
            const auto *sides = static_cast<const quint32 *>(xcb_get_property_value(extents.get()));
            frame.adjust(-int(sides[0]), -int(sides[2]), int(sides[1]), int(sides[3])); // left, top, right, bottom
        }
        frames.append(frame);
    }
    return frames;
}

void placeCentred(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Qt's coordinates are logical pixels, the window system's are device pixels.
    const qreal ratio = screen->devicePixelRatio();
    QList<QRect> taken;
    for (const QRect &frame : takenFrames())
        taken.append(QRectF(QPointF(frame.topLeft()) / ratio, QSizeF(frame.size()) / ratio).toRect());
    const QRect area = screen->availableGeometry();
    // A window made for a larger screen (or a large scale factor) shrinks to the free area, as
    // far as its layout allows.
    if (window->width() > area.width() || window->height() > area.height())
        window->resize(window->size().boundedTo(area.size()).expandedTo(window->minimumSizeHint()));
    window->move(cascadedCentre(window->size(), area, taken));
}

} // namespace WindowPlacement
