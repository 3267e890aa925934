#include "quillet_window.h"
#include "app_message_box.h"
#include "application_title.h"
#include "pellaro_application.h"
#include "quillet_start.h"
#include "web_engine_setup.h"

int main(int argc, char **argv)
{
    WebEngineSetup::prepare();
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillet"));
    // The title the default error box carries: "Pellaro", then "Pellaro-" + the document
    // once the window is shown.
    ApplicationTitle::set(QStringLiteral("Pellaro"));
    // An error no handler expects is shown in the default error box; the program goes on.
    app.setExceptionHandler([](const CaughtException &error) {
        AppMessageBox::show(error.message, ApplicationTitle::get(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconError);
    });
    return runQuillet(app, app.arguments().mid(1));
}
