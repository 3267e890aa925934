/*
 * Checks the launch code and the optional file. If a window of the same type is already open, it
 * brings that window forward. Otherwise it builds the window, makes the file's work copy and runs
 * the event loop. It returns 2 for a bad code, and 0 for a missing file, an open window or a
 * failed copy.
 */
#include "skivara_start.h"

#include "bus_classes.h"
#include "skivara_window.h"
#include "desk_bus.h"
#include "launch_code.h"
#include "pellaro_application.h"
#include "skivara_log.h"
#include "web_browser.h"

#include <QFileInfo>
#include <cstdio>

int runSkivara(PellaroApplication &app, const QStringList &arguments)
{
    const QString code = arguments.value(0);
    const std::optional<int> typeId = LaunchCode::typeOf(code);
    if (!typeId) {
        std::fputs("usage: Skivara CODE [FILE]\n"
                   "  CODE: four digits: type (0 bulletin, 1 mail, 2 documents, 9 direct login),\n"
                   "        attach the file, send it as HTML, clean the HTML (each 0 or 1)\n",
                   stderr);
        return 2;
    }
    const QString file = arguments.value(1);
    // A file argument that is not a regular file ends the start quietly with 0, before any window
    // exists.
    if (arguments.size() >= 2 && !QFileInfo(file).isFile()) {
        qCInfo(lcSkivara) << "no such file; ending:" << file;
        return 0;
    }
    if (arguments.size() > 2)
        qCInfo(lcSkivara) << "arguments after the second ignored:" << arguments.mid(2);

    // One window per type: a second start brings the first one forward.
    const QString caption = skivaraCaption(*typeId);
    // The caption comes from the type, so a second start of the same type finds the first window
    // and different types never do.
    const DeskHandle running =
        DeskBus::findWindow(QString::fromLatin1(BusClass::Skivara), caption);
    if (!running.isNull()) {
        qCInfo(lcSkivara) << "already open; bringing it forward:" << caption;
        DeskBus::activate(running);
        return 0;
    }

    // Parsing needs all four digits, so a code that gave a type can still end here with 2.
    const std::optional<LaunchCode> launch = LaunchCode::parse(code);
    if (!launch) {
        qCWarning(lcSkivara) << "launch code without four digits:" << code;
        return 2;
    }
    if (code.size() > 4)
        qCInfo(lcSkivara) << "launch code characters after the fourth ignored:" << code;

    SkivaraWindow form(new WebBrowser, *launch);
    // Queued, so the quit takes effect only once the event loop runs, after the handler that asked
    // for it has returned.
    QObject::connect(&form, &CompanionWindow::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The file goes to the server once the window is shown; the copy it sends is made now.
    if (!file.isEmpty() && !form.makeWorkCopy(QFileInfo(file).absoluteFilePath()))
        return 0;
    form.show();
    return app.exec();
}
