#include "companion_form.h"
#include "pellaro_application.h"
#include "skivara_start.h"
#include "web_engine_setup.h"

int main(int argc, char **argv)
{
    WebEngineSetup::prepare();
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Skivara"));
    InstallCompanionExceptionHandler(app);
    return SkivaraMain(app, app.arguments().mid(1));
}
