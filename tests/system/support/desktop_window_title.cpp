// The title a window shows, read from the X server itself, so that a test checks what the
// window manager draws rather than what the program believes its title is.
#include "desktop_windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace DesktopWindows {

namespace {

// Each Connection opens its own link to the display named by the DISPLAY environment variable and
// closes it when the object goes out of scope; ok() is false when the connection could not be
// made.
struct Connection
{
    Connection() : handle(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(handle); }
    bool ok() const { return handle && !xcb_connection_has_error(handle); }
    xcb_connection_t *handle;
};

// xcb hands out replies allocated with malloc, so this pointer releases them with std::free when
// it goes away.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// only_if_exists is 0, so the server creates the atom if it does not exist yet; the result is
// XCB_ATOM_NONE only when no reply came.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads at most 4096 32-bit units (16 KiB) of the property; nullopt when there is no reply or when
// the window does not have the property, because the reply's type is then NONE.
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

} // namespace

// Each call opens its own connection, so it needs no X state from the caller; nullopt as well when
// the display cannot be reached.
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

// Goes through xdotool's ids in the order it printed them and skips any id that is not a plain
// decimal number. The slower xwininfo check for viewable runs only after the title has matched.
quint32 findByTitle(qint64 pid, const QString &wanted)
{
    for (const QString &id : windowsOf(pid)) {
        bool ok = false;
        const quint32 number = id.toUInt(&ok);
        if (ok && title(number) == wanted && window(id).viewable)
            return number;
    }
    return 0;
}

} // namespace DesktopWindows
