// AgentWindow: the poll (pollTimer) and the memory watchdog with the status refresh (watchdogTimer).
#include "agent_window.h"

#include "browser.h"
#include "memory_watchdog.h"
#include "reachability.h"
#include "shell_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTimers, "nimbra.timers")

void AgentWindow::pollServer()
{
    pollTimer->stop();
    if (online) {
        if (userName.isEmpty()) {
            checkUser();
        } else if (motion.inView()) {
            refreshMessagePage();
            messageCount = getMessageCount();
            refreshStatus();
        } else {
            messageCount = getMessageCount();
            if (messageCount > 0) {
                if (!m_settings.noSound)
                    playNewsSound();
                if (!m_settings.noPopup)
                    openMessageWindow(pollTimer);
            }
        }
    }
    updateUserLabel();
    pollTimer->start();
}

void AgentWindow::checkMemoryAndServer()
{
    watchdogTimer->stop();
    releaseFreedHeap();
    const MemoryWatchdog::Verdict verdict = watchdog.check(QDateTime::currentSecsSinceEpoch());
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString tooLarge = QStringLiteral("内存占用过大！") + locale.toString(watchdog.memoryMB(), 'f', 2)
                             + QStringLiteral(" MB");
    switch (verdict) {
    case MemoryWatchdog::Verdict::Restart:
        removeTrayIcon();
        logError(tooLarge);
        restartAgent();
        return;
    case MemoryWatchdog::Verdict::TooSoon:
        logError(tooLarge + QStringLiteral("，距上次重启不足%1分钟，暂不重启")
                                .arg(MemoryWatchdog::MinSecondsBetweenRestarts / 60));
        qCWarning(lcTimers) << "over the memory limit at" << watchdog.memoryMB()
                            << "MB so soon after a restart: running on";
        break;
    case MemoryWatchdog::Verdict::Continue:
        break;
    }
    QCoreApplication::processEvents();
    // A host that drops packets keeps the test waiting up to its time limit; the agent
    // does not wait with it, and does not count as busy, so the tray menu, clicks and bus
    // requests are served meanwhile. The next tick comes one interval after the answer.
    if (onlineTestRunning)
        return;
    onlineTestRunning = true;
    qCDebug(lcTimers) << "online test started";
    Reachability::checkUrlReachable(m_settings.serverAddress, Reachability::DefaultTimeoutMs, this,
                                    [this](bool reachable) {
                                        guarded([this, reachable] { takeOnlineAnswer(reachable); });
                                    });
}

void AgentWindow::takeOnlineAnswer(bool reachable)
{
    onlineTestRunning = false;
    if (m_closing)
        return;
    const bool wasOnline = online;
    online = reachable;
    if (online != wasOnline)
        qCInfo(lcTimers) << (online ? "server reachable" : "server not reachable");
    refreshStatus();
    watchdogTimer->start();
}

void AgentWindow::restartAgent()
{
    // The fresh copy starts without arguments, so without the start-up delay; it learns
    // from its environment when this restart happened.
    qputenv(MemoryWatchdog::RestartedAtVariable, QByteArray::number(QDateTime::currentSecsSinceEpoch()));
    const bool started = Shell::startProgram(agentProgram(), {});
    qCWarning(lcTimers) << "restarting at" << watchdog.memoryMB() << "MB; new copy started:" << started;
    requestProgramEnd();
}

void AgentWindow::timersOn()
{
    pollTimer->start();
    watchdogTimer->start();
    countdownTimer->start();
}
