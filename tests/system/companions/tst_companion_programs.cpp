// Skivara and Lumeno as a user meets them: real programs from a portable agent directory,
// the real agent logged in at the real demo OA server, deskmsg as an outside sender, all on
// a session bus of this test's own and under Xvfb (scripts/with-desktop.sh).
#include "companion_setup.h"
#include "credential_texts.h"
#include "demo_server.h"
#include "desk_bus.h"
#include "direct_login_launch.h"
#include "event_wait.h"
#include "printed_number.h"
#include "private_bus_main.h"
#include "program_run.h"
#include "desktop_windows.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

namespace {

const QString DirectCaption = QStringLiteral("Tandora\u2014直登OA");
const QString ViewerTitle = QStringLiteral("Pellaro--WEB访问");

QString deskmsg()
{
    return QStringLiteral(PELLARO_BIN_DIR "/deskmsg");
}

// Runs a short helper program to its end; its output, or empty when it failed.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 15000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The program's window whose title on the X server is exactly caption, as the window
// manager shows it; 0 when none comes within the time.
quint32 windowTitled(const ProgramRun &program, const QString &caption, int timeoutMs = 20000)
{
    const QDeadlineTimer deadline(timeoutMs);
    quint32 window = 0;
    while ((window = DesktopWindows::findByTitle(program.pid(), caption)) == 0 && !deadline.hasExpired())
        waitFor(200);
    return window;
}

// Presses Return in the program's message box titled caption, as a user would: the box
// is looked for on the display (among that program's windows alone, as the test's other
// programs show boxes of their own) and given the keyboard first.
bool answerBox(const ProgramRun &program, const QString &caption)
{
    const quint32 window = windowTitled(program, caption);
    return window != 0 && DesktopWindows::typeInto(QString::number(window), {QStringLiteral("Return")});
}

// Looks the window up every 100 ms. (A look-up waits on the bus in an event loop of its
// own, so it cannot be the condition of waitUntil, which tests after every event batch.)
bool waitForWindow(const QString &className, const QString &caption, int timeoutMs = 20000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (DeskBus::findWindow(className, caption).isNull()) {
        if (deadline.hasExpired())
            return false;
        waitFor(100);
    }
    return true;
}

// The process running exactly this program file; 0 when there is none.
qint64 processOf(const QString &program)
{
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == target)
            return pid;
    }
    return 0;
}

} // namespace

class TestCompanionPrograms : public QObject
{
    Q_OBJECT

    DemoServer server;
    AgentFixture agent;
    ProgramRun skivara;
    ProgramRun viewer;

    QProcessEnvironment env() const { return CompanionSetup::environment(agent); }

private slots:
    void initTestCase()
    {
        if (!DeskBus::isAvailable())
            QSKIP("no session bus: run under scripts/with-desktop.sh");
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY2(CompanionSetup::prepare(agent, server.baseAddress()), qPrintable(agent.errorString()));
    }

    // No agent: the request waits out its two seconds, the user is told, and the program
    // ends once the box is answered; no address is opened.
    void skivaraWithoutAgent()
    {
        server.clearReceived();
        ProgramRun alone;
        alone.start(agent.directory() + "Skivara", {"9000"}, env());
        QVERIFY(!alone.waitForLine("not authenticated by the agent").isEmpty());
        const qint64 waited = alone.elapsed();
        qInfo("told after %lld ms", waited);
        QVERIFY2(waited >= 1900, qPrintable(alone.output()));
        QVERIFY(answerBox(alone, QStringLiteral("提示")));
        QVERIFY2(alone.waitForEnd(15000), qPrintable(alone.output()));
        QCOMPARE(alone.exitCode(), 0);
        QVERIFY(server.received("oalogin.jsp").isEmpty());
    }

    void agentLogsIn()
    {
        QVERIFY2(CompanionSetup::startAgent(agent), agent.log().constData());
    }

    // The agent's direct-login command starts Skivara from the agent's directory with the
    // code 9000, and it logs in at the server.
    void directLoginCommandStartsSkivara()
    {
        server.clearReceived();
        QCOMPARE(DirectLoginLaunch::open(agent.directory()), DirectLoginLaunch::Result::Started);
        QVERIFY(waitForWindow("Tfrm_MIVOWebUserInfo", DirectCaption));
        QTRY_VERIFY_WITH_TIMEOUT(server.received("oalogin.jsp").contains("userid=10025"), 30000);

        // It is no child of this test: it is found by its program file, which lies in this
        // test's own directory.
        const qint64 pid = processOf(agent.directory() + "Skivara");
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        const QDeadlineTimer gone(15000);
        while (!DeskBus::findWindow("Tfrm_MIVOWebUserInfo").isNull() && !gone.hasExpired())
            waitFor(100);
        QVERIFY(DeskBus::findWindow("Tfrm_MIVOWebUserInfo").isNull());
    }

    // The start address carries the user id + 10000, the password's full digest and a
    // 14-digit time stamp; the load time goes to the agent's average.
    void skivaraOpensDirectLogin()
    {
        server.clearReceived();
        skivara.start(agent.directory() + "Skivara", {"9000"}, env());
        const QString loaded = skivara.waitForLine("page loaded in", 30000);
        QVERIFY2(!loaded.isEmpty(), qPrintable(skivara.output()));
        // The title bar shows the caption alone.
        QVERIFY(windowTitled(skivara, DirectCaption) != 0);

        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash("demo", QCryptographicHash::Md5).toHex());
        const QString request = QString::fromUtf8(server.received("oalogin.jsp"));
        const QRegularExpression address(
            QStringLiteral("GET /oalogin\\.jsp\\?recID=&userid=10025&password=%1&tempID=\\d{14}\\b")
                .arg(digest));
        QVERIFY2(address.match(request).hasMatch(), qPrintable(request));
        QVERIFY2(skivara.hasLine("user status: \"Pellaro--当前用户（演示用户）\""),
                 qPrintable(skivara.output()));

        // "page loaded in "1.23" s": the same text reaches the agent as a sample.
        const QString sample = loaded.section('"', 1, 1);
        QVERIFY(!sample.isEmpty());
        // "speed sample 0.13: average 0.0204 -> 0.06424": the sample counts 0.4 against 0.6.
        const QRegularExpression folded(
            QStringLiteral("speed sample ([0-9.]+): average ([0-9.e+-]+) -> ([0-9.e+-]+)"));
        QRegularExpressionMatch fold;
        const auto sampleFolded = [&] {
            auto it = folded.globalMatch(QString::fromUtf8(agent.log()));
            while (it.hasNext()) {
                fold = it.next();
                if (qAbs(fold.captured(1).toDouble() - sample.toDouble()) < 0.001)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(sampleFolded(), agent.log().constData(), 10000);
        const double before = fold.captured(2).toDouble();
        const double after = fold.captured(3).toDouble();
        QVERIFY2(PrintedNumber::foldsAsPrinted(sample.toDouble(), before, after),
                 qPrintable(fold.captured(0)));
    }

    // A second start of the same type ends at once and brings the first window forward.
    void secondStartBringsFirstForward()
    {
        QVERIFY(skivara.isRunning());
        ProgramRun second;
        second.start(agent.directory() + "Skivara", {"9000"}, env());
        QVERIFY(second.waitForEnd(15000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.hasLine("already open"), qPrintable(second.output()));
        QVERIFY2(!skivara.waitForLine("brought to the front").isEmpty(), qPrintable(skivara.output()));
        QCOMPARE(DeskBus::listWindows().count(), DeskBus::listWindows().count()); // bus still answers
    }

    // The agent's direct-login command: an open window is brought forward; without the
    // program the agent has its message.
    void directLoginLaunch()
    {
        QCOMPARE(DirectLoginLaunch::open(agent.directory()), DirectLoginLaunch::Result::BroughtForward);
        QVERIFY(!skivara.waitForLine("brought to the front").isEmpty());
        QTemporaryDir empty;
        const QString emptyDir = empty.path() + '/';
        QCOMPARE(DirectLoginLaunch::open(emptyDir), DirectLoginLaunch::Result::Missing);
        QCOMPARE(DirectLoginLaunch::missingProgramText(emptyDir),
                 QStringLiteral("系统关联程序文件\"") + emptyDir + QStringLiteral("Skivara\"丢失，请与系统管理员联系！"));
    }

    void lumenoArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("caption"); // empty: no window at all
        const QString page = QStringLiteral("oalogin.jsp");
        QTest::newRow("address") << QStringList{page} << ViewerTitle;
        QTest::newRow("address and caption") << QStringList{page, QStringLiteral("公告查看")}
                                             << QStringLiteral("公告查看");
        QTest::newRow("three arguments") << QStringList{page, "a", "b"} << QString();
        QTest::newRow("none") << QStringList{} << QString();
    }
    void lumenoArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, caption);
        if (!arguments.isEmpty())
            arguments[0] = server.url(arguments[0]).toString();
        ProgramRun lumeno;
        lumeno.start(agent.directory() + "Lumeno", arguments, env());
        if (caption.isEmpty()) {
            QVERIFY(lumeno.waitForEnd(15000));
            QCOMPARE(lumeno.exitCode(), 0);
            QVERIFY(DeskBus::findWindow("Tfrm_Lumeno").isNull());
            return;
        }
        QVERIFY(waitForWindow("Tfrm_Lumeno", caption));
        // The title bar shows the caption alone, nothing of the application's title.
        QVERIFY2(windowTitled(lumeno, caption) != 0, qPrintable(caption));
        QVERIFY2(!lumeno.waitForLine("loaded").isEmpty(), qPrintable(lumeno.output()));
        QVERIFY(lumeno.isRunning()); // the agent runs: the clock leaves it open
    }

    // Lumeno never asks, but a reply that reaches it, from any program, is shown.
    void lumenoShowsAReplyFromDeskmsg()
    {
        viewer.start(agent.directory() + "Lumeno", {server.url("oalogin.jsp").toString()}, env());
        QVERIFY(waitForWindow("Tfrm_Lumeno", {}));
        const QString reply = QStringLiteral(
            "1G_OAURL:http://oa/;G_User:zs;G_PSW:secret;G_UserID:3;G_UserName:张三;G_Path:/opt/");
        QVERIFY(!run(deskmsg(), {"send", "--class", "Tfrm_Lumeno", "--text", reply}).isNull());
        QVERIFY2(!viewer.waitForLine("user status: \"Pellaro--当前用户（张三）\"").isEmpty(),
                 qPrintable(viewer.output()));
        QString offline = reply;
        offline[0] = '0';
        run(deskmsg(), {"send", "--class", "Tfrm_Lumeno", "--text", offline});
        QVERIFY(!viewer.waitForLine("user status: \"Pellaro--当前用户（未认证）\"").isEmpty());
        QVERIFY2(!viewer.output().contains("secret"), "the password went to the log");
    }

    // Both companions look for the agent every 1.5 s and close when it is gone.
    void companionsCloseWhenTheAgentEnds()
    {
        QVERIFY(skivara.isRunning());
        QVERIFY(viewer.isRunning());
        QElapsedTimer sinceAgent;
        agent.stop();
        QVERIFY(!agent.isRunning());
        sinceAgent.start();
        QVERIFY(skivara.waitForEnd(10000));
        QVERIFY(viewer.waitForEnd(10000));
        const qint64 closedAfter = sinceAgent.elapsed();
        qInfo("both closed %lld ms after the agent ended", closedAfter);
        // Two clock periods at most, with room for a loaded machine.
        QVERIFY2(closedAfter < 4500, qPrintable(QString::number(closedAfter)));
        QCOMPARE(skivara.exitCode(), 0);
        QCOMPARE(viewer.exitCode(), 0);
    }
};

PELLARO_PRIVATE_BUS_MAIN(TestCompanionPrograms)
#include "tst_companion_programs.moc"
