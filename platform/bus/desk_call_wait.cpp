/*
 * Waits in one local event loop for a set of pending bus calls. The loop quits when the last
 * unfinished call completes, or when a single-shot timer fires first.
 */
#include "desk_call_wait.h"

#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

bool waitForDeskCalls(const QList<QDBusPendingCall> &calls, int timeoutMs)
{
    // Calls that have already finished are not counted; with none open, the function returns
    // without entering the loop.
    qsizetype open = 0;
    for (const QDBusPendingCall &call : calls) {
        if (!call.isFinished())
            ++open;
    }
    if (open == 0)
        return true;

    QEventLoop loop;
    for (const QDBusPendingCall &call : calls) {
        if (call.isFinished())
            continue;
        // Watchers are parented to the loop, so they are destroyed when the function returns.
        auto *watcher = new QDBusPendingCallWatcher(call, &loop);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [&open, &loop] {
            if (--open == 0)
                loop.quit();
        });
    }
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&timedOut, &loop] {
        timedOut = true;
        loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !timedOut;
}
