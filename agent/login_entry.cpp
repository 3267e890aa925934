#include "login_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcLoginEntry, "nimbra.loginentry")

namespace {

// One argument of an Exec line: quoted, with the characters the desktop entry
// specification reserves inside quotes escaped, and "%" doubled (field codes).
QString execArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The entry's value is one line: an escaped backslash is written as "\\\\".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString loginEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)
           + QStringLiteral("/pellaro-tandora-login.desktop");
}

bool writeLoginEntry(const QString &loginAddress)
{
    QString address = loginAddress;
    address.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    const QString path = loginEntryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcLoginEntry) << "cannot write" << path << file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tandora(直登OA)\n"
                                        "Comment=OA\n"
                                        "Icon=applications-internet\n"
                                        "Exec=xdg-open %1\n"
                                        "Terminal=false\n"
                                        "Categories=Network;\n")
                             .arg(execArgument(address));
    file.write(text.toUtf8());
    if (!file.commit()) {
        qCWarning(lcLoginEntry) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool removeLoginEntry()
{
    const QString path = loginEntryPath();
    if (!QFile::exists(path))
        return true;
    const bool removed = QFile::remove(path);
    if (!removed)
        qCWarning(lcLoginEntry) << "cannot remove" << path;
    return removed;
}
