/*
 * Starts Tabsight. It parses the command line and refuses bad arguments with a usage text and exit
 * code 2. When a window of the Tabsight class is already open under the same caption, it activates
 * that window and returns 0. Otherwise it shows a TabsightWindow and runs the event loop until the
 * window asks to quit.
 */
#include "tabsight_start.h"

#include "bus_classes.h"
#include "tabsight_window.h"
#include "desk_bus.h"
#include "outside_log.h"
#include "pellaro_application.h"
#include "web_browser.h"

#include <cstdio>

int runTabsight(PellaroApplication &app, const QStringList &arguments)
{
    const ViewerCommandLine::Parsed start = ViewerCommandLine::parse(arguments);
    if (start.kind == ViewerCommandLine::Parsed::Kind::Invalid) {
        std::fputs("usage: Tabsight 0SLOT CAPTION           one function of the agent's list (SLOT 1 to 25)\n"
                   "       Tabsight USERID CAPTION TARGET   one OA page (TARGET ends with ? or &)\n",
                   stderr);
        return 2;
    }

    // One window per caption: a second start brings the first one forward.
    const DeskHandle running =
        DeskBus::findWindow(QString::fromLatin1(BusClass::Tabsight), start.caption);
    if (!running.isNull()) {
        qCInfo(lcOutside) << "already open; bringing it forward:" << start.caption;
        DeskBus::activate(running);
        return 0;
    }

    QGuiApplication::setApplicationDisplayName(start.caption);
    TabsightWindow form(new WebBrowser, start);
    // Queued, so quit is carried out from the event loop after the window's own handling of the
    // request has returned.
    QObject::connect(&form, &CompanionWindow::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form.show();
    return app.exec();
}
