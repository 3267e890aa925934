#include "shell_services.h"

#include "app_log.h"
#include "app_message_box.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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

void tellNothingOpens(const QUrl &url)
{
    const QString text = url.isLocalFile()
        ? QStringLiteral("本机没有可以打开此文件的程序：\n") + url.toLocalFile()
        : QStringLiteral("本机没有可以打开此网址的程序，请安装网页浏览器并设为默认浏览器：\n") + loggable(url);
    AppMessageBox::show(text, QStringLiteral("提示"), AppMessageBox::MbIconWarning);
}

// xdg-open's answers when it found nothing to open the address with or the program failed
// (1 is a wrong command line, 2 a file that is not there).
bool openerFailed(int exitCode)
{
    return exitCode >= 1 && exitCode <= 4;
}

} // namespace

// The desktop's opener, xdg-open, is run here rather than through QDesktopServices: where
// no browser is found, Qt writes the whole address to standard error, and xdg-open does
// the same, and a login address carries the password digest. The opener's output goes
// nowhere; when it finds nothing to open the address with, the user is told.
bool open(const QString &addressOrPath)
{
    if (observer())
        return observer()({Request::Open, addressOrPath, {}, {}});
    const QUrl url = urlFor(addressOrPath);
    if (!url.isValid()) {
        qCWarning(lcShell) << "cannot open" << loggable(url) << ": not an address";
        return false;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qCWarning(lcShell) << "no xdg-open: nothing opens" << loggable(url);
        tellNothingOpens(url);
        return false;
    }
    // Without a parent: the opener may run as long as the browser it started, beyond this
    // program's end, and a QProcess that is destroyed kills its process.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && !openerFailed(code))
            return;
        qCWarning(lcShell) << "the desktop could not open" << loggable(url) << "; xdg-open ended with" << code;
        tellNothingOpens(url);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        qCWarning(lcShell) << "xdg-open did not start for" << loggable(url);
        tellNothingOpens(url);
    });
    process->start();
    qCDebug(lcShell) << "opening" << loggable(url);
    return true;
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
