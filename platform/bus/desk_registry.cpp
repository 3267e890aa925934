/*
 * Keeps this program's list of desktop-bus windows and its presence on the session bus, with one
 * DeskRegistry per application object. The first add() exports the registry object, which answers
 * ListWindows, and takes a prefixed well-known name. Each window is then exported through its
 * DeskWindowPort under a numbered path. remove() takes a window off the list and off the bus, and
 * window() finds a window again by its path for direct delivery.
 */
#include "desk_registry.h"

#include "desk_log.h"
#include "desk_protocol.h"
#include "desk_window.h"
#include "desk_window_port.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QPointer>

// Marshals an entry as one D-Bus structure of object path, class name and caption; the operator
// below must read the fields in the same order.
QDBusArgument &operator<<(QDBusArgument &arg, const DeskWindowEntry &entry)
{
    arg.beginStructure();
    arg << entry.path << entry.className << entry.caption;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DeskWindowEntry &entry)
{
    arg.beginStructure();
    arg >> entry.path >> entry.className >> entry.caption;
    arg.endStructure();
    return arg;
}

namespace {
// One per application object; tests that make a second application get a fresh one.
QPointer<DeskRegistry> theRegistry;
}

DeskRegistry *DeskRegistry::instance()
{
    // The registry is parented to the application object, so it is destroyed with it; the QPointer
    // then lets a new application get a new registry.
    if (!theRegistry)
        theRegistry = new DeskRegistry(QCoreApplication::instance());
    return theRegistry;
}

DeskRegistry *DeskRegistry::existing()
{
    return theRegistry;
}

void DeskRegistry::registerTypes()
{
    // The static initializer runs the registrations once per process, however often this function
    // is called.
    static const bool done = [] {
        qRegisterMetaType<DeskHandle>();
        qRegisterMetaType<DeskCopyData>();
        qDBusRegisterMetaType<DeskWindowEntry>();
        qDBusRegisterMetaType<QList<DeskWindowEntry>>();
        return true;
    }();
    Q_UNUSED(done);
}

DeskRegistry::DeskRegistry(QObject *parent)
    : QObject(parent), m_connection(QDBusConnection::sessionBus())
{
    registerTypes();
    if (!m_connection.isConnected())
        qCWarning(lcDeskBus) << "no session bus:" << m_connection.lastError().message()
                             << "- windows of this program cannot be found by others";
}

QString DeskRegistry::uniqueName() const
{
    // Empty without a bus.
    return m_connection.isConnected() ? m_connection.baseService() : QString();
}

bool DeskRegistry::ensureExported()
{
    if (m_exported)
        return true;
    if (!m_connection.isConnected())
        return false;
    // Only scriptable slots are exported.
    if (!m_connection.registerObject(QString::fromLatin1(DeskProtocol::RegistryPath), this,
                                     QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcDeskBus) << "cannot export the window list:"
                             << m_connection.lastError().message();
        return false;
    }
    // The process id makes the name unique on one machine; a clash (a second connection,
    // another pid namespace on the same bus) takes the next free suffix.
    const QString base = QString::fromLatin1(DeskProtocol::ServicePrefix)
                         + QStringLiteral("p%1").arg(QCoreApplication::applicationPid());
    // The base name is the prefix, "p" and the pid, such as "...p4711"; when that is taken, "_1",
    // "_2" and so on are tried, up to attempt 99.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = attempt == 0 ? base : base + QStringLiteral("_%1").arg(attempt);
        const auto reply = m_connection.interface()->registerService(
            name, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_serviceName = name;
            break;
        }
    }
    if (m_serviceName.isEmpty()) {
        qCWarning(lcDeskBus) << "cannot take a name on the session bus";
        // Without a name the registry object is withdrawn again, so a later add() retries the
        // whole export.
        m_connection.unregisterObject(QString::fromLatin1(DeskProtocol::RegistryPath));
        return false;
    }
    m_exported = true;
    qCDebug(lcDeskBus) << "on the desktop bus as" << m_serviceName << uniqueName();
    return true;
}

QString DeskRegistry::add(DeskWindow *window, DeskWindowPort *port)
{
    if (!ensureExported())
        return {};
    const QString path =
        QString::fromLatin1(DeskProtocol::WindowPathPrefix) + QString::number(m_nextWindow++);
    if (!m_connection.registerObject(path, port, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcDeskBus) << "cannot export window" << window->className() << ":"
                             << m_connection.lastError().message();
        return {};
    }
    // A window enters the list only once its object is exported, so ListWindows reports only
    // windows that can be reached.
    m_windows.append(window);
    return path;
}

void DeskRegistry::remove(DeskWindow *window)
{
    // An unknown window is ignored, so remove() may be called twice, or for a window whose add()
    // failed.
    if (!m_windows.removeOne(window))
        return;
    m_connection.unregisterObject(window->handle().path);
}

DeskWindow *DeskRegistry::window(const QString &path) const
{
    for (DeskWindow *w : m_windows) {
        if (w->handle().path == path)
            return w;
    }
    return nullptr;
}

QList<DeskWindowEntry> DeskRegistry::ListWindows() const
{
    QList<DeskWindowEntry> entries;
    entries.reserve(m_windows.size());
    for (DeskWindow *w : m_windows)
        entries.append({QDBusObjectPath(w->handle().path), w->className(), w->caption()});
    return entries;
}
