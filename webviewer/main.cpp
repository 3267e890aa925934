/*
 * Starts the viewer: it parses one or two arguments, opens a single LumenoWindow and runs until
 * that window asks to quit.
 */
#include "lumeno_window.h"
#include "pellaro_application.h"
#include "web_browser.h"
#include "web_engine_setup.h"

int main(int argc, char **argv)
{
    // Runs before the application object is created.
    WebEngineSetup::prepare();
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumeno"));
    installCompanionExceptionHandler(app);

    // mid(1) drops the program name; a wrong number of arguments ends the program with status 0
    // and no window.
    const std::optional<ViewerArguments> arguments = ViewerArguments::parse(app.arguments().mid(1));
    if (!arguments)
        return 0;
    QGuiApplication::setApplicationDisplayName(LumenoWindow::applicationTitle());
    LumenoWindow form(new WebBrowser, *arguments);
    // Queued, so quitting happens only after the code that emitted quitRequested has returned to
    // the event loop.
    QObject::connect(&form, &CompanionWindow::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form.show();
    return app.exec();
}
