#include "quillet_window.h"
#include "app_message_box.h"
#include "pellaro_application.h"
#include "quillet_start.h"
#include "web_engine_setup.h"

int main(int argc, char **argv)
{
    WebEngineSetup::prepare();
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillet"));
    // An error no handler expects is shown in the default error box; the program goes on.
    app.setExceptionHandler([](const CaughtException &error) {
        AppMessageBox::show(error.message, QuilletWindow::applicationTitle(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconError);
    });
    return runQuillet(app, app.arguments().mid(1));
}
