// TFrm_mivomain: the poll (Timer1) and the memory watchdog with the status refresh (Timer3).
#include "main_window.h"

#include "browser.h"
#include "memory_watchdog.h"
#include "shell_services.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTimers, "nimbra.timers")

void TFrm_mivomain::Timer1Timer()
{
    // The poll is stopped for the whole handler, so a slow request or the waits inside N4Click
    // cannot start another poll.
    Timer1->stop();
    // Without a user name the poll only logs in. When the window is in view, it refreshes the page
    // and the count. Otherwise new messages bring the sound and the window, each unless switched
    // off.
    if (Online) {
        if (UserName.isEmpty()) {
            CheckUser();
        } else if (Motion.inView(x())) {
            refreshMessagePage();
            MessageCount = GetMessageCount();
            RefreshStatus();
        } else {
            MessageCount = GetMessageCount();
            if (MessageCount > 0) {
                if (!Settings.noSound)
                    PlayNewsSound();
                if (!Settings.noPopup)
                    N4Click(Timer1);
            }
        }
    }
    updateUserLabel();
    Timer1->start();
}

void TFrm_mivomain::Timer3Timer()
{
    Timer3->stop();
    releaseFreedHeap();
    // On a report, the tray icon goes, the memory is logged with two decimals and no group
    // separator (for example 1234.50 MB), a new copy starts and this one ends; Timer3 is not
    // started again.
    if (Watchdog.check()) {
        RemoveTrayIcon();
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        LogError(QStringLiteral("内存占用过大！") + locale.toString(Watchdog.memoryMB(), 'f', 2)
                 + QStringLiteral(" MB"));
        restartAgent();
        return;
    }
    QCoreApplication::processEvents();
    // Busy makes a tray right click do nothing during the reachability test.
    Busy = true;
    const bool wasOnline = Online;
    Online = IsServerReachable(Settings.serverAddress);
    Busy = false;
    // Only a change of reachability is logged, not every 3 s test.
    if (Online != wasOnline)
        qCInfo(lcTimers) << (Online ? "server reachable" : "server not reachable");
    RefreshStatus();
    Timer3->start();
}

void TFrm_mivomain::restartAgent()
{
    // The fresh copy starts without arguments, so without the start-up delay.
    const bool started = Shell::startProgram(agentProgram(), {});
    qCWarning(lcTimers) << "restarting at" << Watchdog.memoryMB() << "MB; new copy started:" << started;
    requestProgramEnd();
}

void TFrm_mivomain::timersOn()
{
    Timer1->start();
    Timer3->start();
    Timer4->start();
}
