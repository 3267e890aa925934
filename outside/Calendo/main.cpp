// Calendo, the personal schedule: program entry.
#include "calendo_window.h"
#include "bus_classes.h"
#include "desk_bus.h"
#include "outside_log.h"
#include "pellaro_application.h"
#include "web_browser.h"
#include "web_engine_setup.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // The web engine is prepared before the application object is built.
    WebEngineSetup::prepare();
    PellaroApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Calendo"));
    QGuiApplication::setApplicationDisplayName(CalendoWindow::caption());

    const std::optional<CalendoArgument> argument = CalendoArgument::parse(app.arguments().value(1));
    // Exactly one argument is accepted; anything else prints the usage and exits with code 2.
    if (!argument || app.arguments().size() != 2) {
        std::fputs("usage: Calendo 1LOGINQUERY | 0LOGINQUERY\n"
                   "  1: the server is reachable, 0: it is not; LOGINQUERY: userid=..&password=..&tempID=..\n",
                   stderr);
        return 2;
    }
    // One schedule window: a second start brings the first one forward.
    const DeskHandle running = DeskBus::findWindow(QString::fromLatin1(BusClass::Calendo));
    if (!running.isNull()) {
        qCInfo(lcOutside) << "schedule already open; bringing it forward";
        DeskBus::activate(running);
        return 0;
    }
    CalendoWindow window(new WebBrowser, *argument);
    window.show();
    return app.exec();
}
