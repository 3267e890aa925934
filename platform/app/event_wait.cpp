#include "event_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <exception>

bool waitUntil(const std::function<bool()> &condition, int timeoutMs, int recheckMs,
               QEventLoop::ProcessEventsFlags flags)
{
    if (condition())
        return true;
    if (timeoutMs <= 0) {
        QCoreApplication::processEvents(flags);
        return condition();
    }

    QEventLoop loop;
    bool met = false;
    std::exception_ptr failure;
    // A condition may wait itself (a bus lookup runs a loop of its own); that inner loop
    // announces aboutToBlock too, and testing again from there would recurse without end.
    bool testing = false;
    auto test = [&] {
        if (met || failure || testing)
            return;
        testing = true;
        try {
            met = condition();
        } catch (...) {
            failure = std::current_exception();
        }
        testing = false;
        if (met || failure)
            loop.quit();
    };

    // The dispatcher announces each time it has run out of events and is about to sleep:
    // exactly the moment after a batch of events at which the condition may have changed.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, test);
    QTimer recheck;
    if (recheckMs > 0) {
        QObject::connect(&recheck, &QTimer::timeout, &loop, test);
        recheck.start(recheckMs);
    }
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(flags);

    if (failure)
        std::rethrow_exception(failure);
    if (!met)
        met = condition();
    return met;
}

void waitFor(int ms, QEventLoop::ProcessEventsFlags flags)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(flags);
}
