// Tabsight, the function viewer: program entry.
#include "companion_window.h"
#include "pellaro_application.h"
#include "tabsight_start.h"
#include "web_engine_setup.h"

int main(int argc, char **argv)
{
    // Runs before the application object is constructed.
    WebEngineSetup::prepare();
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tabsight"));
    installCompanionExceptionHandler(app);
    // mid(1) drops the program path, so runTabsight gets only the user's arguments.
    return runTabsight(app, app.arguments().mid(1));
}
