/*
 * Prepares the web engine before the application object exists, then runs Skivara on the arguments
 * after the program name.
 */
#include "companion_window.h"
#include "pellaro_application.h"
#include "skivara_start.h"
#include "web_engine_setup.h"

int main(int argc, char **argv)
{
    WebEngineSetup::prepare();
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Skivara"));
    installCompanionExceptionHandler(app);
    return runSkivara(app, app.arguments().mid(1));
}
