#include "pellaro_application.h"

#include "app_log.h"
#include "display_platform.h"
#include "log_redaction.h"
#include "qt_translations.h"
#include "termination_signals.h"

namespace {

// What has to be settled before Qt starts: the windowing system (XWayland in a Wayland
// session), and the filter that keeps login values out of every message.
int &beforeQtStarts(int &argc, char **argv)
{
    DisplayPlatform::prepare(argc, argv);
    LogRedaction::install();
    return argc;
}

} // namespace

// Qt's own texts (standard buttons, menus) are Chinese, as the programs' own are.
PellaroApplication::PellaroApplication(int &argc, char **argv) : QApplication(beforeQtStarts(argc, argv), argv)
{
    QtTranslations::install(*this);
    // Tells the desktop bus that an exception of a message handler may be thrown again
    // from the event loop, where notify() catches it.
    setProperty("pellaroCatchesExceptions", true);
    m_signals = new TerminationSignals(this);
    connect(m_signals, &TerminationSignals::received, this,
            &PellaroApplication::onTerminationSignal);
}

PellaroApplication::~PellaroApplication() = default;

PellaroApplication *PellaroApplication::instance()
{
    return qobject_cast<PellaroApplication *>(QCoreApplication::instance());
}

void PellaroApplication::setExceptionHandler(ExceptionHandler handler)
{
    m_exceptionHandler = std::move(handler);
}

void PellaroApplication::setTerminationHandler(TerminationHandler handler)
{
    m_terminationHandler = std::move(handler);
}

bool PellaroApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort &) {
        return false;
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}

void PellaroApplication::handleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort &) {
        return;
    } catch (...) {
    }
    const CaughtException caught = describeException(error);
    if (!m_exceptionHandler) {
        qCWarning(lcApp) << "unhandled exception" << caught.className << caught.message;
        return;
    }
    try {
        m_exceptionHandler(caught);
    } catch (...) {
        // The handler's own failure (a log file that cannot be written, say) must not
        // leave it either.
        const CaughtException inner = describeException(std::current_exception());
        qCWarning(lcApp) << "the exception handler failed on" << caught.className
                         << caught.message << "with" << inner.className << inner.message;
    }
}

void PellaroApplication::onTerminationSignal(int signal)
{
    qCInfo(lcApp) << "signal" << signal << "received, ending";
    if (m_terminationHandler)
        m_terminationHandler(signal);
    else
        quit();
}
