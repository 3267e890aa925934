// Nimbra, the tray agent: program entry.
#include "agent_directory.h"
#include "app_message_box.h"
#include "application_title.h"
#include "exception_handler.h"
#include "agent_window.h"
#include "startup_arguments.h"

#include "event_wait.h"
#include "pellaro_application.h"
#include "sound.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEntry, "nimbra.entry")

namespace {

// Test seam: PELLARO_TEST_HOLD_MB=N makes the agent hold N MB of its own memory for its
// whole life, as a leak would, so a system test can see the watchdog act.
void holdMemoryForTesting()
{
    const int megabytes = qEnvironmentVariableIntValue("PELLARO_TEST_HOLD_MB");
    if (megabytes <= 0)
        return;
    static QByteArray held;
    held.fill('x', qsizetype(megabytes) * 1024 * 1024);
    qCInfo(lcEntry) << "holding" << megabytes << "MB for a test";
}

} // namespace

int main(int argc, char *argv[])
{
    PellaroApplication app(argc, argv);
    ExceptionHandler::instance().errorCount = 0;
    app.setExceptionHandler([](const CaughtException &error) { ExceptionHandler::instance().handle(error); });
    ExceptionHandler::instance().warn = [](const QString &text) {
        AppMessageBox::show(text, QStringLiteral("提示"), AppMessageBox::MbIconWarning, nullptr);
    };
    QApplication::setApplicationName(QStringLiteral("Nimbra"));
    // The application title: the caption of the plain boxes, such as the one that says
    // Skivara is missing.
    ApplicationTitle::set(QStringLiteral("Pellaro"));
    QApplication::setQuitOnLastWindowClosed(false);

    // Test seam: system tests run without a sound device and read what would have played.
    if (const QString soundLog = qEnvironmentVariable("PELLARO_SOUND_LOG"); !soundLog.isEmpty()) {
        Sound::setObserver([soundLog](const Sound::Request &request) {
            QFile file(soundLog);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write((request.kind == Sound::Request::Beep ? QStringLiteral("beep")
                                                                 : request.path).toUtf8() + '\n');
            return true;
        });
    }

    if (!QFile::exists(agentProgramDirectory() + QStringLiteral("Tabsight"))) {
        AppMessageBox::show(QStringLiteral("系统附件程序Tabsight丢失！请与系统管理员联系"), QString(),
                            AppMessageBox::MbIconError);
        return 1;
    }
    // Installed, the agent's files go to the user's own folder, made on the first start.
    if (QString error; !prepareAgentDirectory(&error)) {
        qCCritical(lcEntry) << error;
        AppMessageBox::show(QStringLiteral("无法创建用户数据文件夹：") + agentDirectory(), QString(),
                            AppMessageBox::MbIconError);
        return 1;
    }

    // A logout during the start-up delay ends the program before it has a window.
    bool ending = false;
    // exit(), not quit(): quit() would first ask the windows to close, and the message
    // window answers a close with the exit question.
    app.setTerminationHandler([&ending](int) {
        ending = true;
        QCoreApplication::exit(0);
    });
    const int delay = startupDelaySeconds(app.arguments().mid(1));
    if (delay > 0) {
        qCInfo(lcEntry) << "waiting" << delay << "s before starting";
        waitUntil([&ending] { return ending; }, delay * 1000);
        if (ending)
            return 0;
    }

    holdMemoryForTesting();
    AgentWindow window;
    window.start();
    return app.exec();
}
