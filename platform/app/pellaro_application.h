#pragma once
#include "app_exceptions.h"

#include <QApplication>
#include <functional>

class TerminationSignals;

// The application object of every program of the suite. No exception crosses Qt's event
// loop: notify() catches whatever an event handler throws and hands it to the program's
// exception handler (the TEhandler of the original programs); a SilentAbort is swallowed
// without a trace. SIGTERM and SIGINT end the program in order, through the event loop.
class PellaroApplication : public QApplication
{
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(const CaughtException &)>;
    using TerminationHandler = std::function<void(int signal)>;

    PellaroApplication(int &argc, char **argv);
    ~PellaroApplication() override;

    static PellaroApplication *instance();

    // Called for every exception that escapes an event handler; without one the exception
    // is logged. An exception thrown by the handler itself is logged and dropped.
    void setExceptionHandler(ExceptionHandler handler);
    // Hands an exception caught at some other handler boundary to the same handler.
    void handleException(std::exception_ptr error);

    // Called, from the event loop, when SIGTERM or SIGINT arrives; by default quit().
    void setTerminationHandler(TerminationHandler handler);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void onTerminationSignal(int signal);

    ExceptionHandler m_exceptionHandler;
    TerminationHandler m_terminationHandler;
    TerminationSignals *m_signals = nullptr;
};
