/*
 * Decides, before the application object exists, whether Qt WebEngine must run without Chromium's
 * sandbox or without its GPU process, and sets the environment to match. detect() only inspects:
 * the environment, the effective user, a trial unshare in a forked child, and /dev/dri. prepare()
 * turns the result into environment variables and logs each reason. Settings the environment
 * already makes are reported as reasons rather than applied a second time.
 */
#include "web_engine_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWebSetup, "pellaro.browser.web.setup", QtInfoMsg)

namespace WebEngineSetup {

namespace {

bool envFlag(const char *name)
{
    const QByteArray value = qgetenv(name);
    // Any non-empty value other than "0" counts as set, so "1" and "yes" both turn the flag on.
    return !value.isEmpty() && value != "0";
}

// Chromium's Linux sandbox puts each renderer into new user, PID and network
// namespaces. A child process tries the same; if the kernel or the container
// refuses, the sandbox would refuse to start every page.
bool namespacesUsable()
{
    // The trial runs in a forked child, so the namespaces it enters never affect this process; a
    // failed fork counts as unusable.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    // Only a normal exit with status 0 means unshare succeeded; a child killed by a signal counts
    // as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool hasRenderNode()
{
    const QDir dri(QStringLiteral("/dev/dri"));
    // QDir::System is needed because device nodes are not regular files and would otherwise be
    // filtered out.
    return !dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

} // namespace

Needs detect()
{
    Needs needs;
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");

    // The cases are tried in order, so running as root is reported even if namespaces would also
    // fail, and the fork is skipped whenever an earlier case applies.
    if (envFlag("QTWEBENGINE_DISABLE_SANDBOX") || flags.contains("--no-sandbox")) {
        needs.sandboxReason = QStringLiteral("already off by the environment");
    } else if (geteuid() == 0) {
        needs.disableSandbox = true;
        needs.sandboxReason = QStringLiteral("running as root");
    } else if (!namespacesUsable()) {
        needs.disableSandbox = true;
        needs.sandboxReason = QStringLiteral("user namespaces are not available");
    }

    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (flags.contains("--disable-gpu")) {
        needs.gpuReason = QStringLiteral("already off by the environment");
    } else if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
        needs.disableGpu = true;
        needs.gpuReason = QStringLiteral("no display with GL (%1)").arg(QString::fromLatin1(platform));
    } else if (!hasRenderNode()) {
        // Xvfb and containers: Chromium's GPU process would only fail and retry.
        needs.disableGpu = true;
        needs.gpuReason = QStringLiteral("no GPU render node in /dev/dri");
    }
    return needs;
}

void prepare()
{
    const Needs needs = detect();
    if (needs.disableSandbox) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qCInfo(lcWebSetup) << "web engine sandbox off:" << needs.sandboxReason;
    }
    if (needs.disableGpu) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
        // A separating space keeps existing flags intact, so "--foo" becomes "--foo
        // --disable-gpu".
        flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        qCInfo(lcWebSetup) << "web engine GPU off:" << needs.gpuReason;
    }
    // Qt WebEngine wants this attribute set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace WebEngineSetup
