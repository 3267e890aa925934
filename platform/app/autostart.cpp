/*
 * Switches a program's autostart on or off. It writes or removes a desktop entry named after the
 * entry's id in the autostart directory under the generic config location. Enabling fills the
 * entry with the program's name, comment, icon and command line, plus the autostart keys. isSet
 * only checks that the file exists.
 */
#include "autostart.h"

#include "app_log.h"
#include "desktop_entry.h"

#include <QFile>
#include <QStandardPaths>

namespace AutoStart {

QString directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart");
}

QString filePath(const QString &id)
{
    return directory() + QLatin1Char('/') + id + QStringLiteral(".desktop");
}

bool set(const AutoStartEntry &entry, bool enabled, QString *error)
{
    const QString path = filePath(entry.id);
    if (!enabled) {
        // Disabling succeeds when the file is already absent; only a failed removal is an error,
        // reported through error when it is given.
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        qCWarning(lcShell) << "cannot remove the autostart entry" << path;
        if (error)
            *error = QStringLiteral("cannot remove %1").arg(path);
        return false;
    }
    DesktopEntry desktop;
    desktop.name = entry.name;
    desktop.comment = entry.comment;
    desktop.icon = entry.icon;
    desktop.program = entry.program;
    desktop.arguments = entry.arguments;
    desktop.extraKeys = {
        {QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")},
        {QStringLiteral("X-GNOME-Autostart-Delay"), QString::number(qMax(0, entry.delaySeconds))},
    };
    // The tray key is written only for programs that need the tray.
    if (entry.needsTray)
        desktop.extraKeys.append({QStringLiteral("X-LXQt-Need-Tray"), QStringLiteral("true")});
    return DesktopEntries::write(path, desktop, error);
}

bool isSet(const QString &id)
{
    return QFile::exists(filePath(id));
}

} // namespace AutoStart
