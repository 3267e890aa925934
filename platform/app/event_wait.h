#pragma once
// Waits that keep the program alive: each runs a local event loop, so timers, bus
// messages, tray clicks and repaints are served while it waits, and the processor sleeps
// until something happens. None of them spins.
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

// Serves events until condition() holds or timeoutMs has passed, and returns the
// condition's last value. The condition is tested before waiting and after every batch
// of events, so a change made by any handler ends the wait at once; recheckMs > 0 also
// tests it on a timer, for conditions that change without an event (a file appearing).
// A timeout of 0 or less serves the pending events once and tests once.
// An exception thrown by the condition leaves waitUntil after the loop has ended.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs, int recheckMs = 0,
               QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Serves events for ms milliseconds (a start-up delay, say).
void waitFor(int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Serves events until sender emits signal or timeoutMs has passed; true when it emitted.
template <typename Sender, typename Signal>
bool waitForSignal(const Sender *sender, Signal signal, int timeoutMs,
                   QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
{
    QEventLoop loop;
    bool emitted = false;
    QObject::connect(sender, signal, &loop, [&emitted, &loop] {
        emitted = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(flags);
    return emitted;
}
