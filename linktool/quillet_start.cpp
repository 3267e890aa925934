#include "quillet_start.h"

#include "bus_classes.h"
#include "quillet_window.h"
#include "app_message_box.h"
#include "desk_bus.h"
#include "pellaro_application.h"
#include "quillet_log.h"
#include "quillet_mode.h"
#include "web_browser.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

QuilletStart checkQuilletStart(const QStringList &arguments)
{
    QuilletStart start;
    if (arguments.size() != 2) {
        // Started by other software, never by a person: no window, no message.
        std::fputs("usage: Quillet MODE FILE\n  MODE: 2 bulletin, 3 mail; FILE: the document to send\n",
                   stderr);
        return start;
    }
    const QFileInfo document(arguments.at(1));
    if (!document.isFile()) {
        qCInfo(lcQuillet) << "no such document; ending:" << arguments.at(1);
        return start;
    }
    const std::optional<int> mode = QuilletMode::read(arguments.at(0));
    if (!mode) {
        AppMessageBox::show(QStringLiteral("“%1”不是有效的整数！").arg(arguments.at(0)),
                            QuilletWindow::applicationTitle(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconError);
        start.exitCode = 2;
        return start;
    }
    start.mode = *mode;
    start.document = document.absoluteFilePath();
    start.caption = QuilletMode::caption(start.mode, start.document);

    const DeskHandle running =
        DeskBus::findWindow(QString::fromLatin1(BusClass::Quillet), start.caption);
    if (!running.isNull()) {
        qCInfo(lcQuillet) << "already open; bringing it forward:" << start.caption;
        DeskBus::activate(running);
        AppMessageBox::show(QStringLiteral("当前系统程序正在运行中！"), QStringLiteral("禁止重复运行"),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning);
        return start;
    }
    start.run = true;
    return start;
}

int runQuillet(PellaroApplication &app, const QStringList &arguments)
{
    // The message boxes of a start that ends early are no reason to quit twice.
    app.setQuitOnLastWindowClosed(false);
    // A signal while a message box of the start waits ends that box and the start.
    app.setTerminationHandler([](int) { QCoreApplication::exit(0); });
    const QuilletStart start = checkQuilletStart(arguments);
    if (!start.run)
        return start.exitCode;

    QuilletWindow::setApplicationTitle(QStringLiteral("Pellaro"));
    QuilletWindow form(new WebBrowser, start.mode, start.document);
    QObject::connect(&form, &QuilletWindow::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A logout or kill ends the program in order: a running conversion or upload is
    // stopped and nothing is left in the temporary folder.
    app.setTerminationHandler([&form](int) {
        form.terminate();
        // A message box or a running action holds the program in a loop of its own:
        // every loop is ended, and the action, seeing the program end, sends nothing more.
        if (form.isBusy() || QApplication::activeModalWidget())
            QCoreApplication::exit(0);
    });
    form.show();
    return app.exec();
}
