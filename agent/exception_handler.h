#pragma once

#include "app_exceptions.h"

#include <QString>

#include <functional>

// ExceptionHandler: where every exception that escapes one of the agent's handlers ends. It logs
// the exception and, after every sixth, warns the user that the OA system seems unstable:
// an agent that keeps failing on its server must not stay silent for ever.
class ExceptionHandler
{
public:
    // The warning box; tests replace it.
    using Warn = std::function<void(const QString &text)>;

    static ExceptionHandler &instance();

    void handle(const CaughtException &error);

    int errorCount = 0;
    Warn warn;
};

// Runs one handler at the boundary between the event loop and the agent's code: a silent
// abort ends it without a trace, anything else goes to the exception handler.
void guardedCall(const std::function<void()> &handler);
