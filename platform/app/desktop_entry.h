#pragma once
// Desktop entry files (the freedesktop.org format of launchers and autostart entries).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct DesktopEntry
{
    QString name;
    QString comment;
    QString icon;
    // The command line: program and arguments, quoted and escaped as the format wants.
    QString program;
    QStringList arguments;
    bool terminal = false;
    bool noDisplay = false;
    // Further keys (X-... extensions and the like), written in this order.
    QList<QPair<QString, QString>> extraKeys;
    // The entry holds a secret (a login address, say): the file is readable by the user
    // alone.
    bool holdsSecret = false;
};

namespace DesktopEntries {

// The Exec value for program and arguments: each argument quoted where the format asks
// for it, "%" doubled, and the string escapes of the file applied.
QString execValue(const QString &program, const QStringList &arguments);
QString text(const DesktopEntry &entry);
// Writes the entry whole or not at all (QSaveFile); creates the directory.
bool write(const QString &path, const DesktopEntry &entry, QString *error = nullptr);

} // namespace DesktopEntries
