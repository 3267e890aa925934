#pragma once
// Finding windows of any program of this user and sending them texts, over the desktop
// bus (docs/desktop-bus.md). Every call waits in a local event loop: the program keeps
// answering messages to its own windows and keeps its timers running while it waits.
#include "desk_handle.h"
#include "desk_protocol.h"

#include <QList>

namespace DeskBus {

enum class SendResult {
    Delivered,  // the receiver's handler ran and returned
    NoWindow,   // the window or its program is gone (or the handle is null)
    TooLarge,   // more than DeskProtocol::MaxCopyDataBytes
    TimedOut,   // no answer within the time limit
    Failed,     // no bus, or the receiver refused the message
};

// Whether this program reaches a session bus at all.
bool isAvailable();

// Every registered window of every program of this user: this program's own first.
QList<DeskWindowInfo> listWindows();

// The first window of that class whose caption equals caption exactly; an empty caption
// matches any. Null when there is none.
DeskHandle findWindow(const QString &className, const QString &caption = {});

// Sends text with its terminating zero appended (the receiver gets text.size() + 1
// bytes) and returns once the receiver's handler has returned. `from` names the sending
// window to the receiver (the WPARAM of the original message); it may be null.
SendResult sendCopyData(const DeskHandle &to, const QByteArray &text, const DeskHandle &from = {},
                        int timeoutMs = DeskProtocol::DefaultSendTimeoutMs);
const char *describe(SendResult result);

// Asks the window's program to bring it to the front.
bool activate(const DeskHandle &window);

// Whether the window is still registered.
bool exists(const DeskHandle &window);

} // namespace DeskBus
