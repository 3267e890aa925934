/*
 * Reads window titles and finds the windows of a process by talking to the X server directly,
 * without helper programs. Each public call opens its own connection. windowsOf() walks the whole
 * window tree from the first screen's root and keeps the viewable windows whose _NET_WM_PID equals
 * the process id. findByTitle() then compares each of those windows, in tree order, with title(),
 * which reads _NET_WM_NAME as UTF-8. A window is found only when its client has set _NET_WM_PID.
 */
#include "server_window_title.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ServerWindows {

namespace {

// Each Connection opens its own link to the display named by DISPLAY and closes it when the object
// goes out of scope; ok() is false when connecting failed.
struct Connection
{
    Connection() : handle(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(handle); }
    bool ok() const { return handle && !xcb_connection_has_error(handle); }
    xcb_connection_t *handle;
};

// xcb replies are allocated with malloc and are freed here with std::free.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The atom is created when it does not exist yet; the result is XCB_ATOM_NONE only when no reply
// came.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads at most 4096 32-bit units of the property; nullopt when there is no reply or the window
// lacks the property.
std::optional<QByteArray> property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name,
                                   xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Depth first: checks this window, then descends into every child in the order query_tree lists
// them, so windows nested below the top level are found too and the list keeps that tree order. A
// window without a matching pid is still descended into.
void collect(xcb_connection_t *c, xcb_window_t window, xcb_atom_t pidAtom, qint64 pid,
             QList<quint32> &found)
{
    const std::optional<QByteArray> value = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
    // The property must be exactly one 32-bit CARDINAL (4 bytes) to count as a pid.
    if (value && value->size() == 4 && *reinterpret_cast<const quint32 *>(value->constData()) == pid) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
        // Only windows that are viewable, meaning mapped along with all their parents, are kept.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            found.append(window);
    }
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr),
                                       &std::free);
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        collect(c, children[i], pidAtom, pid, found);
}

} // namespace

std::optional<QString> title(quint32 windowId)
{
    Connection c;
    if (!c.ok())
        return std::nullopt;
    const std::optional<QByteArray> value =
        property(c.handle, windowId, atom(c.handle, "_NET_WM_NAME"), atom(c.handle, "UTF8_STRING"));
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

QList<quint32> windowsOf(qint64 pid)
{
    Connection c;
    QList<quint32> found;
    if (!c.ok())
        return found;
    // Only the first screen's root is searched; the result is empty when the display cannot be
    // reached.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c.handle)).data;
    collect(c.handle, screen->root, atom(c.handle, "_NET_WM_PID"), pid, found);
    return found;
}

quint32 findByTitle(qint64 pid, const QString &wanted)
{
    // The first window in tree order wins. A window whose title cannot be read gives nullopt,
    // which never equals the wanted text.
    for (quint32 window : windowsOf(pid)) {
        if (title(window) == wanted)
            return window;
    }
    return 0;
}

} // namespace ServerWindows
