// The real Nimbra against the real demo OA server, on a private session bus, under Xvfb
// with a window manager and a tray host (scripts/with-desktop.sh).
#include "agent_fixture.h"
#include "ansi_text.h"
#include "demo_server.h"
#include "printed_number.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A loopback port that answers no connection request: its accept queue is full and nobody
// accepts, so the kernel drops further requests, as a host behind a filter that drops
// packets does.
class SilentPort
{
public:
    ~SilentPort()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    bool open()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener < 0)
            return false;
        m_fds.push_back(listener);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (filler < 0)
                return false;
            m_fds.push_back(filler);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), size);
        }
        // Whether it is silent indeed: a connection attempt gets no answer at all.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        return !probe.waitForConnected(1500) && probe.error() == QAbstractSocket::SocketTimeoutError;
    }
    quint16 port() const { return m_port; }

private:
    std::vector<int> m_fds;
    quint16 m_port = 0;
};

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
    void announcesMessagesAndHidesAfterCountdown_data();
    void announcesMessagesAndHidesAfterCountdown();
    void failedLoginOpensAccountDialog_data();
    void failedLoginOpensAccountDialog();
    void loginTimeOutAtStartStillShowsTheTray();
    void trayIconComesWhenTheTrayDoes();
    void keepsPollingThroughServerFaults_data();
    void keepsPollingThroughServerFaults();
    void survivesServerDownAndAnswersOffline();
    void trayMenuOpensWhileTheOnlineTestWaits();
    void credentialReplyLayout_data();
    void credentialReplyLayout();
    void twoRequestersOfOneClassEachGetTheirReply_data();
    void twoRequestersOfOneClassEachGetTheirReply();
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

void TestAgentSystem::announcesMessagesAndHidesAfterCountdown_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    // The account and the password digest as the message page's address carries them.
    QTest::addColumn<QByteArray>("pageQuery");
    QTest::newRow("demo") << QStringLiteral("demo") << QStringLiteral("demo")
                          << QByteArray("Userno=demo&Psw=fe01ce2a7fbac8fafaed7c982a04e229&tempID=");
    // A Chinese account name goes out as its GBK bytes, in the form posts and the address alike.
    QTest::newRow("chinese account") << QStringLiteral("张三") << QStringLiteral("zhangsan")
                                     << QByteArray("Userno=%D5%C5%C8%FD&Psw=01d7f40760960e7bd9443513f22ab9af&tempID=");
}

void TestAgentSystem::announcesMessagesAndHidesAfterCountdown()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QByteArray, pageQuery);
    DemoServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    AgentFixture agent;
    QVERIFY2(agent.prepare(server.baseAddress(), account, password), qPrintable(agent.errorString()));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));

    // Both accounts have unread messages: the first poll that finds them plays the chime and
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
    QVERIFY2(page.contains(pageQuery), page.constData());
    // The login check, the count poll and the message page each carried the account's bytes.
    for (const char *request : {"checkuser.jsp", "checkuserhints.jsp", "getuserhints.jsp"}) {
        const QList<QByteArray> sent = DemoServer::fieldValues(server.received(QLatin1String(request)), "Userno");
        QVERIFY2(!sent.isEmpty(), request);
        for (const QByteArray &userNo : sent)
            QCOMPARE(userNo, gbk(account));
    }

    // The countdown of 30 s hides it again: parked, it is not on the screen at all.
    const qsizetype mark = agent.log().size();
    QVERIFY2(agent.waitForLog("message window hidden", 45000, mark), agent.log().constData());
    QVERIFY(QTest::qWaitFor([&] { return !agent.mainWindow().viewable; }, 15000));
    QVERIFY(agent.isRunning());
    QCOMPARE(agent.errorCount(QStringLiteral("系统未获异常")), 0);
}

void TestAgentSystem::failedLoginOpensAccountDialog_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault"); // the login page's fault order from the start
    QTest::newRow("wrong password") << "wrong" << "";
    // The server's error page is no answer to the login, whatever text it holds.
    QTest::newRow("HTTP 500") << "lisi123" << "checkuser.jsp=500";
}

void TestAgentSystem::failedLoginOpensAccountDialog()
{
    QFETCH(QString, password);
    QFETCH(QString, fault);
    DemoServer server;
    QStringList serverArgs;
    if (!fault.isEmpty())
        serverArgs << QStringLiteral("--fault") << fault;
    QVERIFY2(server.start(serverArgs), qPrintable(server.errorString()));
    AgentFixture agent;
    QVERIFY(agent.prepare(server.baseAddress(), QStringLiteral("lisi"), password));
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
    QVERIFY2(!agent.log().contains("服务器内部错误"), agent.log().constData());
}

void TestAgentSystem::loginTimeOutAtStartStillShowsTheTray()
{
    DemoServer server;
    QVERIFY2(server.start({QStringLiteral("--fault"), QStringLiteral("checkuser.jsp=delay:400000")}),
             qPrintable(server.errorString()));
    AgentFixture agent;
    AgentFixture::Options options;
    options.timeOut = 6;
    QVERIFY(agent.prepare(server.baseAddress(), QStringLiteral("lisi"), QStringLiteral("lisi123"), options));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));
    QVERIFY2(agent.waitForError(QStringLiteral("访问超时了！终止！"), StartMs), qPrintable(agent.errors()));
    // The start-up goes on: tray icon, menu and the poll, not logged in.
    QVERIFY2(agent.waitForLog("logged in false", StartMs), agent.log().constData());
    QVERIFY2(agent.waitForLog("tray icon added", 10000), agent.log().constData());
    QVERIFY(agent.log().contains("menu built:"));

    // Once the server answers in time, a later poll logs in.
    const qsizetype mark = agent.log().size();
    QVERIFY(server.setFault(QStringLiteral("checkuser.jsp"), QStringLiteral("none")));
    QVERIFY2(agent.waitForLog("login result 0", PollMs + options.timeOut * 1000, mark),
             agent.log().mid(mark).constData());
    QVERIFY(agent.isRunning());
    QCOMPARE(agent.errorCount(QStringLiteral("系统未获异常")), 0);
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
    // An error page is no count: its text is not read as one.
    QVERIFY2(!errors.contains(QStringLiteral("服务器内部错误")), qPrintable(errors));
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

void TestAgentSystem::trayMenuOpensWhileTheOnlineTestWaits()
{
    SilentPort silent;
    if (!silent.open())
        QSKIP("this system answers a full accept queue; no silent port to test with");
    AgentFixture agent;
    QVERIFY(agent.prepare(QStringLiteral("http://127.0.0.1:%1/").arg(silent.port()),
                          QStringLiteral("lisi"), QStringLiteral("lisi123")));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));
    QVERIFY2(agent.waitForLog("started; online false logged in false", StartMs), agent.log().constData());
    QVERIFY2(agent.waitForLog("tray icon added", 10000), agent.log().constData());
    // Each online test waits out its time limit; a right click meanwhile opens the menu at
    // the first try, and a request over the bus is answered.
    for (int round = 0; round < 3; ++round) {
        const qsizetype mark = agent.log().size();
        QVERIFY2(agent.waitForLog("online test started", 15000, mark), agent.log().mid(mark).constData());
        QVERIFY2(agent.rightClickTrayIcon(), agent.log().mid(mark).constData());
        AgentFixture::typeKeys({QStringLiteral("Escape")});
        QVERIFY(QTest::qWaitFor([&] { return !agent.trayMenuShown(); }, 5000));
    }
    const QByteArray out = agent.deskmsg(toAgent(QStringLiteral("Link:?Waiting"),
                                                 QStringLiteral("Tfrm_QuilletMain"),
                                                 QStringLiteral("Waiting")));
    QVERIFY2(out.contains("received"), out.constData());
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
    // The link tool's caption is the document's path; the request carries it in GBK, where
    // a character GBK cannot hold arrives as "?".
    const QString quillet = QStringLiteral("Tfrm_QuilletMain");
    for (const QString &caption : {QStringLiteral("/home/user/Bj\u00f6rk 报告.doc"),
                                   QStringLiteral("Stra\u00dfe fa\u00e7ade ni\u00f1o.doc"),
                                   QStringLiteral("\ubcf4\uace0\uc11c 2026.doc"),
                                   QStringLiteral("计划 \U0001F600.doc"), QStringLiteral("预算 \u20ac.xls"),
                                   QStringLiteral("朱镕基 學習 種現關長員業.doc"),
                                   QStringLiteral("二零二六年度办公自动化系统通知.doc")})
        QTest::addRow("link tool: %s", qPrintable(caption))
            << QStringLiteral("Link:?") + caption << quillet << caption << QString();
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
    // The request as the companions send it: in the system's code page.
    const QString bytes = QString::fromLatin1(Ansi::fromUnicode(request).toHex());
    int code = 0;
    const QByteArray out = agent.deskmsg(toAgent(bytes, asClass, asCaption, QStringLiteral("--hex")), &code);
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
    const QRegularExpression re(QStringLiteral("speed sample ([0-9.]+): average ([0-9.e+-]+) -> ([0-9.e+-]+)"));
    QRegularExpressionMatch m = re.match(QString::fromUtf8(agent.log().mid(mark)));
    QVERIFY2(m.hasMatch(), agent.log().mid(mark).constData());
    QCOMPARE(m.captured(1).toDouble(), 5.0);
    QVERIFY2(PrintedNumber::foldsAsPrinted(5.0, m.captured(2).toDouble(), m.captured(3).toDouble()),
             qPrintable(m.captured(0)));

    // Not a number: logged through the exception handler, nothing changes, no reply.
    agent.deskmsg(toAgent(QStringLiteral("fast")), &code);
    QVERIFY2(agent.waitForError(QStringLiteral("系统未获异常：EConvertError:'fast' is not a valid floating point value"), 5000),
             qPrintable(agent.errors()));
    mark = agent.log().size();
    agent.deskmsg(toAgent(QStringLiteral("1.00")), &code);
    QVERIFY(agent.waitForLog("speed sample 1", 5000, mark));
}

void TestAgentSystem::twoRequestersOfOneClassEachGetTheirReply_data()
{
    QTest::addColumn<QString>("marker"); // with the function number where there is one
    QTest::addColumn<QString>("asClass");
    QTest::addColumn<QStringList>("captions"); // a bystander's, then the two requesters'
    QTest::addColumn<QString>("path");         // empty: the agent's directory
    // The start page and a file send, open at once: the captions differ, the class not.
    QTest::newRow("direct login") << "Direct:?" << "Tfrm_MIVOWebUserInfo"
                                  << QStringList{"直登OA - Pellaro", "直登OA - Pellaro", "发送文件 - Pellaro"}
                                  << "";
    QTest::newRow("link tool, one document twice") << "Link:?" << "Tfrm_QuilletMain"
                                                   << QStringList{"报告.doc", "报告.doc", "报告.doc"} << "";
    QTest::newRow("add-in") << "Addin:?" << "TForm_AddrInfo" << QStringList{"Book", "Book", "Book"} << "";
    QTest::newRow("function viewer") << "Tabsight:?03" << "Tfrm_UserInfo"
                                     << QStringList{"新邮件", "新邮件", "新邮件"}
                                     << "SYSTEMFILES/Email/Send.jsp";
}

void TestAgentSystem::twoRequestersOfOneClassEachGetTheirReply()
{
    QFETCH(QString, marker);
    QFETCH(QString, asClass);
    QFETCH(QStringList, captions);
    QFETCH(QString, path);
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    // A window of the same class that asked nothing; it may be the one the bus lists first.
    QProcess *bystander = agent.deskmsgAsync({QStringLiteral("serve"), QStringLiteral("--class"), asClass,
                                              QStringLiteral("--caption"), captions.first(),
                                              QStringLiteral("--wait"), QStringLiteral("60")});
    QVERIFY(QTest::qWaitFor([&] { return bystander->canReadLine(); }, 10000));
    QVERIFY(bystander->readLine().startsWith("ready"));

    QList<QProcess *> requesters;
    for (const QString &caption : captions.mid(1))
        requesters << agent.deskmsgAsync(toAgent(marker + caption, asClass, caption));
    const QByteArray expected = expectedReply(true, server.baseAddress(),
                                              path.isEmpty() ? agent.directory() : path);
    for (QProcess *requester : requesters) {
        QVERIFY(requester->waitForFinished(30000));
        const QByteArray out = requester->readAllStandardOutput();
        QCOMPARE(receivedHex(out), expected);
    }
    QVERIFY(!bystander->readAllStandardOutput().contains("received"));
}

void TestAgentSystem::vanishedAndBrokenRequestersAnswerNobody()
{
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    int code = 0;

    // A request that names a window nobody has: delivered at once (not after the sender's
    // time limit), answered by nobody.
    qsizetype mark = agent.log().size();
    QByteArray out = agent.deskmsg(toAgent(QStringLiteral("Link:?Gone")), &code);
    QCOMPARE(code, 0);
    QVERIFY2(out.contains("result delivered"), out.constData());
    QVERIFY(agent.waitForLog("nothing sent", 5000, mark));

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
