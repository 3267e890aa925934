#pragma once
// Starting a program with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<id>.desktop).
#include <QString>
#include <QStringList>

struct AutoStartEntry
{
    QString id;                // file name without ".desktop"
    QString name;
    QString program;           // absolute path
    QStringList arguments;
    int delaySeconds = 0;      // X-GNOME-Autostart-Delay
    bool needsTray = true;     // X-LXQt-Need-Tray: start once the tray is there
    QString comment;
    QString icon;
};

namespace AutoStart {

QString directory();
QString filePath(const QString &id);
// Writes the entry (enabled) or removes it (disabled). Removing an entry that does not
// exist succeeds.
bool set(const AutoStartEntry &entry, bool enabled, QString *error = nullptr);
bool isSet(const QString &id);

} // namespace AutoStart
