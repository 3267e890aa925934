/*
 * A single process-wide handler logs each escaped exception and counts them. guardedCall passes an
 * exception to the application's handler when an application instance exists, and straight to this
 * handler otherwise.
 */
#include "exception_handler.h"

#include "error_log.h"
#include "pellaro_application.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcExceptions, "nimbra.exceptions")

ExceptionHandler &ExceptionHandler::instance()
{
    static ExceptionHandler handler;
    return handler;
}

void ExceptionHandler::handle(const CaughtException &error)
{
    qCWarning(lcExceptions) << error.className << error.message;
    logError(QStringLiteral("系统未获异常：") + error.className + QLatin1Char(':') + error.message);
    // The counter resets after a warning, so a warning comes on the 6th, 12th, 18th exception and
    // so on.
    if (++errorCount > 5) {
        errorCount = 0;
        // Without a warn function, the count still runs but nothing is shown.
        if (warn)
            warn(QStringLiteral("Pellaro检测到当前WEB应用系统访问不稳定！请及时检查。"));
    }
}

void guardedCall(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const SilentAbort &) {
        // Leaves no trace by design.
    } catch (...) {
        if (PellaroApplication *app = PellaroApplication::instance())
            app->handleException(std::current_exception());
        else
            ExceptionHandler::instance().handle(describeException(std::current_exception()));
    }
}
