// AgentWindow: the poll (pollTimer) and the memory watchdog with the status refresh (watchdogTimer).
#include "agent_window.h"

#include "browser.h"
#include "memory_watchdog.h"
#include "shell_services.h"

#include <QCoreApplication>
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
        } else if (motion.inView(x())) {
            refreshMessagePage();
            messageCount = getMessageCount();
            refreshStatus();
        } else {
            messageCount = getMessageCount();
            if (messageCount > 0) {
                if (!m_settings.NoSound)
                    playNewsSound();
                if (!m_settings.NoPopup)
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
    if (watchdog.check()) {
        removeTrayIcon();
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        logError(QStringLiteral("内存占用过大！") + locale.toString(watchdog.memoryMB(), 'f', 2)
                 + QStringLiteral(" MB"));
        restartAgent();
        return;
    }
    QCoreApplication::processEvents();
    busy = true;
    const bool wasOnline = online;
    online = isServerReachable(m_settings.ServerAddress);
    busy = false;
    if (online != wasOnline)
        qCInfo(lcTimers) << (online ? "server reachable" : "server not reachable");
    refreshStatus();
    watchdogTimer->start();
}

void AgentWindow::restartAgent()
{
    // The fresh copy starts without arguments, so without the start-up delay.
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
