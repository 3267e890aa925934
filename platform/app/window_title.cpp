/*
 * Empties a window's title in Qt, then writes zero-length _NET_WM_NAME and WM_NAME properties
 * straight to the X server, replacing the values Qt wrote.
 */
#include "window_title.h"

#include "app_log.h"
#include "x11_display.h"

#include <QWidget>

namespace WindowTitle {

void showEmpty(QWidget *window)
{
    window->setWindowTitle(QString());
    xcb_connection_t *c = X11Display::connection();
    if (!c)
        return; // other platforms show an empty title as it is
    // winId() creates the native window if needed, so the properties have a window to go on.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t netWmName = X11Display::atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = X11Display::atom("UTF8_STRING");
    if (netWmName == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        qCWarning(lcApp) << "the window system has no title atoms; the title stays as Qt set it";
        return;
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
}

} // namespace WindowTitle
