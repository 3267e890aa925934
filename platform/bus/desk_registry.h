#pragma once
#include "desk_handle.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>

class DeskWindow;
class DeskWindowPort;

// One entry of ListWindows: (object path, class, caption).
struct DeskWindowEntry
{
    QDBusObjectPath path;
    QString className;
    QString caption;
};
Q_DECLARE_METATYPE(DeskWindowEntry)
QDBusArgument &operator<<(QDBusArgument &arg, const DeskWindowEntry &entry);
const QDBusArgument &operator>>(const QDBusArgument &arg, DeskWindowEntry &entry);

// This program's part of the desktop bus: its bus name, the object that lists its
// windows, and the windows themselves.
class DeskRegistry : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pellaro.Desktop.Registry")
public:
    static DeskRegistry *instance();
    // The registry if one exists, without making one (for destructors running late).
    static DeskRegistry *existing();
    static void registerTypes();

    QDBusConnection connection() const { return m_connection; }
    bool isConnected() const { return m_connection.isConnected(); }
    // The connection's unique name, or empty without a bus.
    QString uniqueName() const;

    // Exports a window and returns its object path; empty when there is no bus.
    QString add(DeskWindow *window, DeskWindowPort *port);
    void remove(DeskWindow *window);
    DeskWindow *window(const QString &path) const;
    QList<DeskWindow *> windows() const { return m_windows; }

public slots:
    Q_SCRIPTABLE QList<DeskWindowEntry> ListWindows() const;

private:
    explicit DeskRegistry(QObject *parent);
    bool ensureExported();

    QDBusConnection m_connection;
    QString m_serviceName;
    bool m_exported = false;
    quint64 m_nextWindow = 1;
    QList<DeskWindow *> m_windows;
};
