#pragma once
#include <QDBusPendingCall>
#include <QList>

// Waits for bus calls in a local event loop, so that the program keeps answering calls
// made to its own windows meanwhile (a receiver may call back before it replies) and its
// timers keep running. User input waits until the calls are done, as it does while a
// window message is being sent. Returns false when the time ran out first.
bool waitForDeskCalls(const QList<QDBusPendingCall> &calls, int timeoutMs);
