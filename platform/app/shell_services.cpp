#include "shell_services.h"

#include "app_log.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace Shell {

namespace {

std::function<bool(const Request &)> &observer()
{
    static std::function<bool(const Request &)> current;
    return current;
}

// Login addresses and companions' arguments carry password digests: logs name the page
// or the program, never the query or the argument values.
QString loggable(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

QUrl urlFor(const QString &addressOrPath)
{
    if (addressOrPath.startsWith(QLatin1Char('/')) || QFileInfo::exists(addressOrPath))
        return QUrl::fromLocalFile(QFileInfo(addressOrPath).absoluteFilePath());
    return QUrl::fromUserInput(addressOrPath);
}

} // namespace

bool open(const QString &addressOrPath)
{
    if (observer())
        return observer()({Request::Open, addressOrPath, {}, {}});
    const QUrl url = urlFor(addressOrPath);
    if (!url.isValid()) {
        qCWarning(lcShell) << "cannot open" << loggable(url) << ": not an address";
        return false;
    }
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        qCWarning(lcShell) << "the desktop could not open" << loggable(url);
    return opened;
}

bool startProgram(const QString &program, const QStringList &arguments,
                  const QString &workingDirectory)
{
    if (observer())
        return observer()({Request::Start, program, arguments, workingDirectory});
    qint64 pid = 0;
    const bool started = QProcess::startDetached(program, arguments, workingDirectory, &pid);
    if (started)
        qCDebug(lcShell) << "started" << program << "with" << arguments.size() << "arguments as" << pid;
    else
        qCWarning(lcShell) << "cannot start" << program << "with" << arguments.size() << "arguments";
    return started;
}

void setObserver(std::function<bool(const Request &)> newObserver)
{
    observer() = std::move(newObserver);
}

} // namespace Shell
