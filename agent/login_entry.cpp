/*
 * Writes and removes a desktop entry that opens the login address with xdg-open. Both functions
 * work on the same path in the user's applications folder, and both report failure by logging and
 * returning false.
 */
#include "login_entry.h"

#include "desktop_entry.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcLoginEntry, "nimbra.loginentry")

QString loginEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)
           + QStringLiteral("/pellaro-tandora-login.desktop");
}

bool writeLoginEntry(const QString &loginAddress)
{
    DesktopEntry entry;
    entry.name = QStringLiteral("Tandora(直登OA)");
    entry.comment = QStringLiteral("OA");
    entry.icon = QStringLiteral("applications-internet");
    entry.program = QStringLiteral("xdg-open");
    entry.arguments = {loginAddress};
    // The address carries the password digest, so the entry is marked as holding a secret for
    // DesktopEntries::write.
    entry.holdsSecret = true;
    QString error;
    if (!DesktopEntries::write(loginEntryPath(), entry, &error)) {
        qCWarning(lcLoginEntry) << "cannot write" << loginEntryPath() << error;
        return false;
    }
    return true;
}

bool removeLoginEntry()
{
    const QString path = loginEntryPath();
    // A missing file counts as removed, so clearing twice still returns true.
    if (!QFile::exists(path))
        return true;
    const bool removed = QFile::remove(path);
    if (!removed)
        qCWarning(lcLoginEntry) << "cannot remove" << path;
    return removed;
}
