/*
 * Implements window lookups and copy-data sends between programs on the session bus. Windows of
 * this program are served straight from the DeskRegistry, without a bus round trip. Other programs
 * are reached by asking the bus daemon for names with the shared prefix, then calling each
 * program's registry or window object. Every remote call is made asynchronously and awaited with
 * waitForDeskCalls, and bus errors are mapped onto the small SendResult set that callers act on.
 */
#include "desk_bus.h"

#include "desk_call_wait.h"
#include "desk_log.h"
#include "desk_registry.h"
#include "desk_window.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>

namespace DeskBus {

namespace {

QDBusConnection bus()
{
    // Types are registered before the connection is used, so replies carrying DeskWindowEntry
    // lists can be demarshalled even when this is the first bus use.
    DeskRegistry::registerTypes();
    return DeskRegistry::instance()->connection();
}

bool isOwnProgram(const DeskHandle &handle)
{
    // With no bus the unique name is empty; every caller tests isNull first, so an empty service
    // never reaches this comparison.
    return handle.service == DeskRegistry::instance()->uniqueName();
}

QDBusMessage windowCall(const DeskHandle &window, const QString &method)
{
    return QDBusMessage::createMethodCall(window.service, window.path,
                                          QString::fromLatin1(DeskProtocol::WindowInterface),
                                          method);
}

QList<DeskWindowInfo> ownWindows()
{
    QList<DeskWindowInfo> infos;
    for (DeskWindow *w : DeskRegistry::instance()->windows())
        infos.append({w->handle(), w->className(), w->caption()});
    return infos;
}

// The bus names of the other programs that have windows.
QStringList peerServices(QDBusConnection &connection)
{
    // ListNames returns every name on the bus, both unique and well-known; only the well-known
    // names with the protocol prefix are kept.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    QDBusPendingReply<QStringList> reply =
        connection.asyncCall(call, DeskProtocol::LookupTimeoutMs);
    // The wait allows 500 ms beyond the call's own timeout, so the bus's time-out normally ends
    // the call first.
    waitForDeskCalls({reply}, DeskProtocol::LookupTimeoutMs + 500);
    // A failed listing yields no peers, so listWindows then returns only this program's windows.
    if (!reply.isFinished() || reply.isError()) {
        qCWarning(lcDeskBus) << "cannot list the programs on the bus:"
                             << reply.error().message();
        return {};
    }
    QStringList services;
    for (const QString &name : reply.value()) {
        if (name.startsWith(QLatin1String(DeskProtocol::ServicePrefix)))
            services.append(name);
    }
    return services;
}

// Whether the window answers a call without arguments within the lookup time.
bool callAnswered(const DeskHandle &window, const QString &method)
{
    QDBusConnection connection = bus();
    QDBusPendingCall pending =
        connection.asyncCall(windowCall(window, method), DeskProtocol::LookupTimeoutMs);
    // False when the wait ran out or the call returned an error, such as an unknown object or
    // method.
    return waitForDeskCalls({pending}, DeskProtocol::LookupTimeoutMs + 500) && !pending.isError();
}

bool programIsGone(QDBusConnection &connection, const QString &service)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
        << service;
    QDBusPendingReply<bool> reply = connection.asyncCall(call, DeskProtocol::LookupTimeoutMs);
    waitForDeskCalls({reply}, DeskProtocol::LookupTimeoutMs + 500);
    // Only a successful answer of false counts as gone; an error or a missing answer leaves the
    // program presumed alive, so the caller reports a time-out.
    return reply.isFinished() && !reply.isError() && !reply.value();
}

} // namespace

bool isAvailable()
{
    return bus().isConnected();
}

QList<DeskWindowInfo> listWindows()
{
    // Own windows are added first, and the list is still returned when no bus is reachable.
    QList<DeskWindowInfo> infos = ownWindows();
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return infos;

    const QString own = DeskRegistry::instance()->uniqueName();
    QList<QDBusPendingCall> calls;
    for (const QString &service : peerServices(connection)) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            service, QString::fromLatin1(DeskProtocol::RegistryPath),
            QString::fromLatin1(DeskProtocol::RegistryInterface), QStringLiteral("ListWindows"));
        calls.append(connection.asyncCall(call, DeskProtocol::LookupTimeoutMs));
    }
    // All programs are asked at once, so one that hangs costs one time limit, not one each.
    waitForDeskCalls(calls, DeskProtocol::LookupTimeoutMs + 500);
    for (const QDBusPendingCall &call : calls) {
        // A reply that never arrived or failed is skipped without failing the whole listing.
        QDBusPendingReply<QList<DeskWindowEntry>> reply = call;
        if (!reply.isFinished() || reply.isError())
            continue;
        // The bus daemon fills in the sender of a reply, so the name cannot be forged.
        const QString owner = reply.reply().service();
        // This program's own prefixed name appears among the peers, but its windows are already
        // listed from memory.
        if (owner.isEmpty() || owner == own)
            continue;
        for (const DeskWindowEntry &entry : reply.value())
            infos.append({{owner, entry.path.path()}, entry.className, entry.caption});
    }
    return infos;
}

DeskHandle findWindow(const QString &className, const QString &caption)
{
    // This program's windows are found without asking the bus.
    for (const DeskWindowInfo &info : ownWindows()) {
        // An empty caption is a wildcard, so findWindow("X") returns the first window of class X
        // in list order.
        if (info.className == className && (caption.isEmpty() || info.caption == caption))
            return info.handle;
    }
    // listWindows repeats this program's windows, but those already failed to match above, so only
    // remote windows can match here.
    for (const DeskWindowInfo &info : listWindows()) {
        if (info.className == className && (caption.isEmpty() || info.caption == caption))
            return info.handle;
    }
    return {};
}

SendResult sendCopyData(const DeskHandle &to, const QByteArray &text, const DeskHandle &from,
                        int timeoutMs)
{
    if (to.isNull())
        return SendResult::NoWindow;
    QByteArray data = text;
    // The zero terminator counts toward the limit: a text of exactly MaxCopyDataBytes bytes
    // becomes one byte too large.
    data.append('\0');
    if (data.size() > DeskProtocol::MaxCopyDataBytes)
        return SendResult::TooLarge;

    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return SendResult::Failed;

    // A window of this program is delivered to by a direct call, with no bus round trip; a path
    // that is no longer registered gives NoWindow.
    if (isOwnProgram(to)) {
        DeskWindow *window = DeskRegistry::instance()->window(to.path);
        if (!window)
            return SendResult::NoWindow;
        window->deliver(data, from);
        return SendResult::Delivered;
    }

    QDBusMessage call = windowCall(to, QStringLiteral("CopyData"));
    // A null sender is sent as the protocol's no-window path, because a D-Bus object path argument
    // cannot be empty.
    const QString senderPath =
        from.isNull() ? QString::fromLatin1(DeskProtocol::NoWindowPath) : from.path;
    call << QVariant::fromValue(QDBusObjectPath(senderPath)) << data;
    QDBusPendingCall pending = connection.asyncCall(call, timeoutMs);
    // The bus reports the time-out itself; the extra margin only guards against a bus
    // that stopped answering altogether.
    if (!waitForDeskCalls({pending}, timeoutMs + 1000))
        return SendResult::TimedOut;
    if (!pending.isError())
        return SendResult::Delivered;

    const QDBusError error = pending.error();
    qCDebug(lcDeskBus) << "copy-data to" << to.toString() << "failed:" << error.name()
                       << error.message();
    // A missing service, object or method, or a dropped connection, all mean the window is gone.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownMethod:
    case QDBusError::Disconnected:
        return SendResult::NoWindow;
    case QDBusError::NoReply:
        // Also what the bus says when the receiver exits in the middle of its handler.
        return programIsGone(connection, to.service) ? SendResult::NoWindow
                                                     : SendResult::TimedOut;
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return SendResult::TimedOut;
    default:
        // The receiver's size limit arrives as a named custom error and is mapped back to
        // TooLarge.
        if (error.name() == QLatin1String(DeskProtocol::ErrorTooLarge))
            return SendResult::TooLarge;
        return SendResult::Failed;
    }
}

const char *describe(SendResult result)
{
    switch (result) {
    case SendResult::Delivered: return "delivered";
    case SendResult::NoWindow: return "no such window";
    case SendResult::TooLarge: return "too large";
    case SendResult::TimedOut: return "timed out";
    case SendResult::Failed: return "failed";
    }
    // Reached only for a value outside the enumeration.
    return "failed";
}

bool activate(const DeskHandle &window)
{
    if (window.isNull())
        return false;
    if (isOwnProgram(window)) {
        DeskWindow *own = DeskRegistry::instance()->window(window.path);
        if (own)
            own->requestActivation();
        // An own window counts as activated when its path is still registered.
        return own != nullptr;
    }
    return callAnswered(window, QStringLiteral("Activate"));
}

bool exists(const DeskHandle &window)
{
    if (window.isNull())
        return false;
    if (isOwnProgram(window))
        return DeskRegistry::instance()->window(window.path) != nullptr;
    // GetClass serves as a probe: any successful answer shows that the window object still exists.
    return callAnswered(window, QStringLiteral("GetClass"));
}

} // namespace DeskBus
