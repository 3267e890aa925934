// The real Nimbra against the real demo OA server, on a private session bus, under Xvfb
// with a window manager and a tray host (scripts/with-desktop.sh).
#include "agent_fixture.h"
#include "demo_server.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QTest>

namespace {

constexpr int StartMs = 30000;
// A poll every 8 s plus the online test of the watchdog every 3 s.
constexpr int PollMs = 30000;

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// The hex of the first message deskmsg printed as received.
QByteArray receivedHex(const QByteArray &output)
{
    const QRegularExpression re(QStringLiteral("received len=\\d+ .* hex=([0-9a-f]*) text="));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(output));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QByteArray expectedReply(bool online, const QString &server, const QString &path)
{
    const QString text = QStringLiteral("%1G_OAURL:%2;G_User:lisi;G_PSW:lisi123;G_UserID:26;"
                                        "G_UserName:李四;G_Path:%3")
                             .arg(online ? QStringLiteral("1") : QStringLiteral("0"), server, path);
    return (gbk(text) + '\0').toHex();
}

// deskmsg arguments that send bytes to the agent (option: --text, --hex or --file), with
// --as-class and --as-caption as a window that stays a second for the reply.
QStringList toAgent(const QString &value, const QString &asClass = {}, const QString &asCaption = {},
                    const QString &option = QStringLiteral("--text"))
{
    QStringList args{QStringLiteral("send"), QStringLiteral("--class"), QStringLiteral("TFrm_mivomain"),
                     option, value};
    if (!asClass.isEmpty())
        args << QStringLiteral("--as-class") << asClass << QStringLiteral("--as-caption") << asCaption
             << QStringLiteral("--wait") << QStringLiteral("1");
    return args;
}

} // namespace

class TestAgentSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void announcesMessagesAndHidesAfterCountdown();
    void refusedLoginOpensAccountDialog();
    void trayIconComesWhenTheTrayDoes();
    void keepsPollingThroughServerFaults_data();
    void keepsPollingThroughServerFaults();
    void survivesServerDownAndAnswersOffline();
    void credentialReplyLayout_data();
    void credentialReplyLayout();
    void speedSampleFoldsIntoAverage();
    void vanishedAndBrokenRequestersAnswerNobody();

private:
    // Starts server and agent for lisi (no unread messages, so no window interferes) and
    // waits until the agent is logged in and online.
    void startLoggedIn(DemoServer &server, AgentFixture &agent,
                       const AgentFixture::Options &options = {});
    int polls(DemoServer &server) { return int(server.received("checkuserhints.jsp").count("=== ")); }
};

void TestAgentSystem::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display with a tray host: run under scripts/with-desktop.sh");
}

void TestAgentSystem::startLoggedIn(DemoServer &server, AgentFixture &agent,
                                    const AgentFixture::Options &options)
{
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY2(agent.prepare(server.baseAddress(), QStringLiteral("lisi"), QStringLiteral("lisi123"),
                           options),
             qPrintable(agent.errorString()));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));
    QVERIFY2(agent.waitForLog("started; online true logged in true", StartMs), agent.log().constData());
}

void TestAgentSystem::announcesMessagesAndHidesAfterCountdown()
{
    DemoServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    AgentFixture agent;
    QVERIFY2(agent.prepare(server.baseAddress(), QStringLiteral("demo"), QStringLiteral("demo")),
             qPrintable(agent.errorString()));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));

    // demo has two unread messages: the first poll that finds them plays the chime and
    // slides the window in above the notification area.
    QVERIFY2(agent.waitForLog("message window shown", StartMs + PollMs), agent.log().constData());
    QCOMPARE(agent.soundsPlayed(), QStringList{agent.directory() + QStringLiteral("NewsBeep.wav")});
    // The tools read the X server, which may be a step behind the agent's log on a busy
    // machine: look again until the window is there. Its place is checked in detail by
    // the desktop test (tst_agent_desktop.cpp); here: inside the work area, above the tray.
    AgentFixture::Window window;
    QVERIFY(QTest::qWaitFor([&] {
        window = agent.mainWindow();
        return window.found && window.viewable;
    }, 15000));
    QVERIFY(DesktopWindows::workArea().contains(window.frame()));
    // The page was asked for with the account and the password digest, never the password.
    const QByteArray page = server.received("getuserhints.jsp");
    QVERIFY(page.contains("Userno=demo&Psw=fe01ce2a7fbac8fafaed7c982a04e229&tempID="));

    // The countdown of 30 s hides it again: parked, it is not on the screen at all.
    const qsizetype mark = agent.log().size();
    QVERIFY2(agent.waitForLog("message window hidden", 45000, mark), agent.log().constData());
    QVERIFY(QTest::qWaitFor([&] { return !agent.mainWindow().viewable; }, 15000));
    QVERIFY(agent.isRunning());
    QCOMPARE(agent.errorCount(QStringLiteral("系统未获异常")), 0);
}

void TestAgentSystem::refusedLoginOpensAccountDialog()
{
    DemoServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    AgentFixture agent;
    QVERIFY(agent.prepare(server.baseAddress(), QStringLiteral("lisi"), QStringLiteral("wrong")));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));
    QVERIFY2(agent.waitForError(QStringLiteral("系统未能获取到当前用户信息"), StartMs),
             qPrintable(agent.errors()));
    QVERIFY2(agent.waitForLog("login result 2", 5000), agent.log().constData());
    // The account dialog opens for a new account, frame and all inside the work area; the
    // agent waits in it, alive.
    DesktopWindows::Window dialog;
    QVERIFY(QTest::qWaitFor([&] {
        dialog = DesktopWindows::viewableWindowOf(agent.pid(), QStringLiteral("精灵设置"));
        return dialog.found && !dialog.extents.isNull();
    }, 15000));
    const QRect area = DesktopWindows::workArea();
    QVERIFY(QTest::qWaitFor([&] {
        dialog = DesktopWindows::viewableWindowOf(agent.pid(), QStringLiteral("精灵设置"));
        return area.contains(dialog.frame());
    }, 5000));
    QVERIFY(agent.isRunning());
    QVERIFY(!server.received("checkuser.jsp").contains("wrong"));
}

void TestAgentSystem::trayIconComesWhenTheTrayDoes()
{
    // A desktop of its own that has no tray yet, as while a session starts.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                        QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QVERIFY2(xvfb.waitForStarted(10000), "Xvfb did not start");
    QVERIFY(QTest::qWaitFor([&] { return xvfb.canReadLine(); }, 10000));
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed();

    DemoServer server;
    AgentFixture agent;
    agent.setDisplay(display);
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(agent.waitForLog("no tray yet", 5000));
    QVERIFY(agent.isRunning());

    QProcess tray;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tray.setProcessEnvironment(env);
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"),
                                          QStringLiteral("--SetDockType"), QStringLiteral("true")});
    QVERIFY2(tray.waitForStarted(10000), "trayer did not start");
    // The agent tries again every 5 s.
    QVERIFY2(agent.waitForLog("tray icon added", 20000), agent.log().constData());
    agent.stop();
    tray.kill();
    tray.waitForFinished(5000);
    xvfb.kill();
    xvfb.waitForFinished(5000);
}

void TestAgentSystem::keepsPollingThroughServerFaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("logged");
    QTest::newRow("garbage") << "garbage" << "" << QStringLiteral("系统未检测到(");
    QTest::newRow("HTTP 500") << "500" << "" << QString();
    QTest::newRow("50 MB answer") << "big" << "50" << QStringLiteral("系统未检测到(");
    QTest::newRow("slow past TimeOut") << "delay" << "9000" << QStringLiteral("访问超时了！终止！");
    QTest::newRow("connection closed") << "close" << "" << QString();
}

void TestAgentSystem::keepsPollingThroughServerFaults()
{
    QFETCH(QString, kind);
    QFETCH(QString, arg);
    QFETCH(QString, logged);
    DemoServer server;
    AgentFixture agent;
    AgentFixture::Options options;
    options.timeOut = 4;
    startLoggedIn(server, agent, options);
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = agent.pid();

    QVERIFY(server.setFault(QStringLiteral("checkuserhints.jsp"), kind, arg, 1));
    const int before = polls(server);
    if (!logged.isEmpty())
        QVERIFY2(agent.waitForError(logged, PollMs), qPrintable(agent.errors()));
    // The poll goes on: two more count requests after the spoiled one.
    QVERIFY2(QTest::qWaitFor([&] { return polls(server) >= before + 3; }, 3 * PollMs),
             agent.log().constData());
    QVERIFY(agent.isRunning());
    QCOMPARE(agent.pid(), pid);
    const QString errors = agent.errors();
    QVERIFY2(!errors.contains(QStringLiteral("内存占用过大")), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("系统未获异常")), qPrintable(errors));
    // A whole error page is never copied into the log.
    for (const QString &line : errors.split(QStringLiteral("\r\n")))
        QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));
}

void TestAgentSystem::survivesServerDownAndAnswersOffline()
{
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    const QString address = server.baseAddress();
    const int port = server.baseUrl().port();

    QVERIFY(server.stop());
    QVERIFY2(agent.waitForLog("server not reachable", 20000), agent.log().constData());
    // Offline the agent still answers, with the flag 0 and the login values it holds.
    const QByteArray out = agent.deskmsg(toAgent(QStringLiteral("Link:?Offline"),
                                                 QStringLiteral("Tfrm_QuilletMain"),
                                                 QStringLiteral("Offline")));
    QCOMPARE(receivedHex(out), expectedReply(false, address, agent.directory()));

    // Back on the same port: the agent goes online again and polls.
    const qsizetype mark = agent.log().size();
    QVERIFY2(server.start({QStringLiteral("--port"), QString::number(port)}),
             qPrintable(server.errorString()));
    QVERIFY2(agent.waitForLog("server reachable", 20000, mark), agent.log().constData());
    QVERIFY(QTest::qWaitFor([&] { return polls(server) >= 1; }, PollMs));
    QVERIFY(agent.isRunning());
}

void TestAgentSystem::credentialReplyLayout_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("asClass");
    QTest::addColumn<QString>("asCaption");
    QTest::addColumn<QString>("path"); // empty: the agent's directory
    QTest::newRow("link tool") << "Link:?文档链接" << "Tfrm_QuilletMain" << "文档链接" << "";
    QTest::newRow("direct login, any caption") << "Direct:?whatever" << "Tfrm_MIVOWebUserInfo"
                                               << "直登OA - Pellaro" << "";
    QTest::newRow("add-in") << "Addin:?Book" << "TForm_AddrInfo" << "Book" << "";
    QTest::newRow("function viewer, slot 3") << "Tabsight:?03新邮件" << "Tfrm_UserInfo" << "新邮件"
                                             << "SYSTEMFILES/Email/Send.jsp";
}

void TestAgentSystem::credentialReplyLayout()
{
    QFETCH(QString, request);
    QFETCH(QString, asClass);
    QFETCH(QString, asCaption);
    QFETCH(QString, path);
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    int code = 0;
    const QByteArray out = agent.deskmsg(toAgent(request, asClass, asCaption), &code);
    QCOMPARE(code, 0);
    QCOMPARE(receivedHex(out), expectedReply(true, server.baseAddress(),
                                             path.isEmpty() ? agent.directory() : path));
}

void TestAgentSystem::speedSampleFoldsIntoAverage()
{
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    qsizetype mark = agent.log().size();
    int code = 0;
    agent.deskmsg(toAgent(QStringLiteral("5.00")), &code);
    QCOMPARE(code, 0);
    QVERIFY(agent.waitForLog("speed sample", 5000, mark));
    const QRegularExpression re(QStringLiteral("speed sample ([0-9.]+): average ([0-9.e-]+) -> ([0-9.e-]+)"));
    QRegularExpressionMatch m = re.match(QString::fromUtf8(agent.log().mid(mark)));
    QVERIFY2(m.hasMatch(), agent.log().mid(mark).constData());
    QCOMPARE(m.captured(1).toDouble(), 5.0);
    const double before = m.captured(2).toDouble();
    QVERIFY(qAbs(m.captured(3).toDouble() - (0.4 * 5.0 + 0.6 * before)) < 1e-6);

    // Not a number: logged through the exception handler, nothing changes, no reply.
    agent.deskmsg(toAgent(QStringLiteral("fast")), &code);
    QVERIFY2(agent.waitForError(QStringLiteral("系统未获异常：EConvertError:'fast' is not a valid floating point value"), 5000),
             qPrintable(agent.errors()));
    mark = agent.log().size();
    agent.deskmsg(toAgent(QStringLiteral("1.00")), &code);
    QVERIFY(agent.waitForLog("speed sample 1", 5000, mark));
}

void TestAgentSystem::vanishedAndBrokenRequestersAnswerNobody()
{
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    int code = 0;

    // A request that names a window nobody has: delivered, answered by nobody.
    qsizetype mark = agent.log().size();
    QElapsedTimer clock;
    clock.start();
    QByteArray out = agent.deskmsg(toAgent(QStringLiteral("Link:?Gone")), &code);
    QCOMPARE(code, 0);
    QVERIFY(out.contains("result delivered"));
    QVERIFY(agent.waitForLog("nothing sent", 5000, mark));
    QVERIFY(clock.elapsed() < 5000);

    // A requester whose window exits in the middle of the reply: the agent's send fails
    // cleanly and the agent goes on.
    QProcess *dying = agent.deskmsgAsync({QStringLiteral("serve"), QStringLiteral("--class"),
                                          QStringLiteral("Tfrm_QuilletMain"), QStringLiteral("--caption"),
                                          QStringLiteral("Dying"), QStringLiteral("--exit-in-handler"),
                                          QStringLiteral("--wait"), QStringLiteral("20")});
    QVERIFY(QTest::qWaitFor([&] { return dying->canReadLine(); }, 10000));
    QVERIFY(dying->readLine().startsWith("ready"));
    mark = agent.log().size();
    out = agent.deskmsg(toAgent(QStringLiteral("Link:?Dying")), &code);
    QVERIFY2(out.contains("result"), out.constData());
    QVERIFY(agent.waitForLog("reply to", 10000, mark));
    QVERIFY(QTest::qWaitFor([&] { return dying->state() == QProcess::NotRunning; }, 10000));

    // Bytes of any kind and a long text: no crash, no reply, no hang.
    QTemporaryFile big;
    QVERIFY(big.open());
    big.write(QByteArray(2 * 1024 * 1024, 'x'));
    big.flush();
    agent.deskmsg(toAgent(big.fileName(), {}, {}, QStringLiteral("--file")), &code);
    agent.deskmsg(toAgent(QStringLiteral("ff00fe4c696e6b3a3f"), {}, {}, QStringLiteral("--hex")), &code);
    agent.deskmsg(toAgent(QStringLiteral("54616273696768743a3f"), {}, {}, QStringLiteral("--hex")), &code);

    // And the agent still answers at once.
    out = agent.deskmsg(toAgent(QStringLiteral("Link:?Alive"), QStringLiteral("Tfrm_QuilletMain"),
                                QStringLiteral("Alive")),
                        &code);
    QCOMPARE(receivedHex(out), expectedReply(true, server.baseAddress(), agent.directory()));
    QVERIFY(agent.isRunning());
}

QTEST_MAIN(TestAgentSystem)
#include "test_agent_system.moc"
