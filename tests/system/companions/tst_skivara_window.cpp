// Skivara's window inside this test, with the real web engine under Xvfb, the real demo
// OA server and deskmsg standing in for the agent on a private session bus: the start
// steps with every failure the user can meet, the first load and its speed sample,
// refresh with and without the question, the slow-load question, and the error handler.
#include "skivara_window.h"
#include "app_message_box.h"
#include "application_title.h"
#include "browser.h"
#include "demo_server.h"
#include "desktop_windows.h"
#include "desk_bus.h"
#include "event_wait.h"
#include "private_bus_main.h"
#include "stand_in_agent.h"
#include "web_browser.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString NotAuthenticated =
    QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！");

LaunchCode code(int type)
{
    return *LaunchCode::parse(QString::number(type) + QStringLiteral("000"));
}

} // namespace

class TestSkivaraForm : public QObject
{
    Q_OBJECT

    DemoServer server;
    QTemporaryDir agentDir; // holds sysclient.ini, as the agent's directory does
    QTemporaryDir bareDir;  // an agent directory without it

    CredentialReply demoLogin() const
    {
        CredentialReply r;
        r.online = true;
        r.serverAddress = server.baseAddress();
        r.userNo = QStringLiteral("demo");
        r.password = QStringLiteral("demo");
        r.userId = QStringLiteral("25");
        r.userName = QStringLiteral("演示用户");
        r.path = agentDir.path() + QLatin1Char('/');
        return r;
    }

    QList<AppMessageBox::Record> boxes() const { return AppMessageBox::shownBoxes(); }

private slots:
    void initTestCase()
    {
        if (!DeskBus::isAvailable())
            QSKIP("no session bus: run under scripts/with-desktop.sh");
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(QFile::copy(QStringLiteral(PELLARO_SOURCE_DIR "/oaserver/data/sysclient.ini"),
                            agentDir.filePath(QStringLiteral("sysclient.ini"))));
        AppMessageBox::setHeadless(true);
    }

    void init()
    {
        AppMessageBox::clearShownBoxes();
        server.clearReceived();
        server.clearFaults();
    }

    // Each failed start tells the user in the words of its step and ends the program
    // without opening any address.
    void startFailures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("reply"); // empty: no agent at all
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");

        CredentialReply r = demoLogin();
        QTest::newRow("no agent") << 9 << QByteArray() << NotAuthenticated << "提示";
        r.online = false;
        QTest::newRow("agent offline") << 9 << StandInAgent::reply(r) << NotAuthenticated << "提示";
        r = demoLogin();
        r.userName = QStringLiteral("   ");
        QTest::newRow("blank user name") << 9 << StandInAgent::reply(r) << NotAuthenticated << "提示";
        r = demoLogin();
        QTest::newRow("unknown type") << 5 << StandInAgent::reply(r) << "系统参数传输失败！"
                                      << "Tandora\u2014";
        r.path = bareDir.path() + QLatin1Char('/');
        QTest::newRow("no sysclient.ini") << 1 << StandInAgent::reply(r)
                                          << "系统文件“sysclient.ini”不能找到！"
                                          << "Tandora\u2014电子邮件";
        QTest::newRow("unknown type, no sysclient.ini")
            << 5 << StandInAgent::reply(r) << "系统文件“sysclient.ini”不能找到！" << "Tandora\u2014";
    }
    void startFailures()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        QFETCH(QString, caption);

        StandInAgent agent;
        if (!reply.isEmpty())
            QVERIFY(agent.start(reply));
        SkivaraWindow form(new WebBrowser, code(type));
        QSignalSpy quit(&form, &CompanionWindow::quitRequested);
        QElapsedTimer waited;
        waited.start();
        form.openStartPage();

        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes().first().text, text);
        QCOMPARE(boxes().first().caption, caption);
        QCOMPARE(quit.count(), 1);
        QVERIFY(form.startUrl().isEmpty());
        QVERIFY(server.received("oalogin.jsp").isEmpty());
        if (text == NotAuthenticated) // the request waits its two seconds for a reply
            QVERIFY2(waited.elapsed() >= 1900, qPrintable(QString::number(waited.elapsed())));
    }

    // An id that is no number cannot make a login address: the error goes to the
    // application's handler, whose box ends the program.
    void userIdNotANumber()
    {
        CredentialReply r = demoLogin();
        r.userId = QStringLiteral("abc");
        StandInAgent agent;
        QVERIFY(agent.start(StandInAgent::reply(r)));
        QList<CaughtException> caught;
        PellaroApplication::instance()->setExceptionHandler(
            [&](const CaughtException &e) { caught.append(e); });

        SkivaraWindow form(new WebBrowser, code(9));
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(caught.size(), 1, 10000);
        QCOMPARE(caught.first().className, QStringLiteral("EConvertError"));
        QCOMPARE(companionExceptionText(caught.first()),
                 QStringLiteral("系统发生异常错误！'abc' is not a valid integer value  EConvertError"));
        QVERIFY(server.received("oalogin.jsp").isEmpty());
        PellaroApplication::instance()->setExceptionHandler({});
    }

    // The whole road of a direct login: caption, address, the page of the demo user,
    // the speed in the first panel and the same text sent to the agent, the clock going
    // again; then F5 asks, and Refresh reloads the same address.
    void directLoginAndRefresh()
    {
        StandInAgent agent;
        QVERIFY(agent.start(StandInAgent::reply(demoLogin())));
        SkivaraWindow form(new WebBrowser, code(9));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tandora\u2014直登OA"));
        // The application's title is the caption too; the title bar shows the caption alone.
        QCOMPARE(ApplicationTitle::get(), form.windowTitle());
        QVERIFY(form.isClockRunning());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(DesktopWindows::title(quint32(form.winId())), std::optional<QString>(form.windowTitle()));
        // Framed by the window manager, the whole window lies inside the work area.
        const DesktopWindows::Window shown = DesktopWindows::framedWindow(form.winId());
        QVERIFY(shown.found);
        QVERIFY(DesktopWindows::workArea().contains(shown.frame()));

        QTRY_VERIFY_WITH_TIMEOUT(form.panelText(0).startsWith(QStringLiteral("速度:")), 30000);
        QVERIFY(form.isClockRunning());
        QCOMPARE(form.panelText(2), QStringLiteral("Pellaro--当前用户（演示用户）"));
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash("demo", QCryptographicHash::Md5).toHex());
        const QRegularExpression address(
            QStringLiteral("^%1oalogin\\.jsp\\?recID=&userid=10025&password=%2&tempID=\\d{14}$")
                .arg(QRegularExpression::escape(server.baseAddress()), digest));
        QVERIFY2(address.match(form.startUrl()).hasMatch(), qPrintable(form.startUrl()));
        QVERIFY(form.browser()->bodyText().contains(QStringLiteral("演示用户")));

        const QRegularExpression speed(QStringLiteral("^速度:(\\d+\\.\\d\\d)秒！$"));
        const QString sample = speed.match(form.panelText(0)).captured(1);
        QVERIFY2(!sample.isEmpty(), qPrintable(form.panelText(0)));
        QTRY_VERIFY(agent.received().contains(sample));
        QVERIFY(agent.received().first().startsWith(QStringLiteral("Direct:?Tandora\u2014直登OA")));

        // F5 on the page goes through the menu item: it asks; Cancel loads nothing.
        server.clearReceived();
        QWidget *page = form.browser()->widget()->focusProxy() ? form.browser()->widget()->focusProxy()
                                                               : form.browser()->widget();
        AppMessageBox::setNextAnswer(AppMessageBox::IdCancel);
        QTest::keyClick(page, Qt::Key_F5);
        QTRY_COMPARE(boxes().size(), 1);
        QCOMPARE(boxes().first().text, QStringLiteral("确定要刷新当前程序吗？"));
        QCOMPARE(boxes().first().caption, QString());
        waitFor(300);
        QVERIFY(server.received("oalogin.jsp").isEmpty());

        // OK: the start address again, time stamp and all, not the page now shown.
        AppMessageBox::setNextAnswer(AppMessageBox::IdOk);
        QVERIFY(form.refresh(true));
        const QByteArray again = server.received("oalogin.jsp");
        QVERIFY2(again.contains(form.startUrl().mid(server.baseAddress().size() - 1).toLatin1()),
                 again.constData());
        QTRY_COMPARE(agent.received().size(), 3); // the request and one sample per load
    }

    // A page slower than the load limit: the question; No ends the program, Yes leaves
    // the page loading and the clock stopped.
    void slowLoad_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("quits");
        QTest::newRow("no") << int(AppMessageBox::IdNo) << 1;
        QTest::newRow("yes") << int(AppMessageBox::IdYes) << 0;
    }
    void slowLoad()
    {
        QFETCH(int, answer);
        QFETCH(int, quits);
        QVERIFY(server.setFault(QStringLiteral("oalogin.jsp"), QStringLiteral("delay"),
                                QStringLiteral("4000")));
        StandInAgent agent;
        QVERIFY(agent.start(StandInAgent::reply(demoLogin())));
        SkivaraWindow form(new WebBrowser, code(9));
        form.setLoadLimitMs(1000);
        QSignalSpy quit(&form, &CompanionWindow::quitRequested);
        AppMessageBox::setNextAnswer(answer);
        form.openStartPage();

        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes().first().text, QStringLiteral("系统访问速度极慢，甚至没有反应！\r是否继续执行？"));
        QCOMPARE(boxes().first().caption, QStringLiteral("提示"));
        QCOMPARE(boxes().first().flags, unsigned(AppMessageBox::MbYesNo | AppMessageBox::MbIconQuestion));
        QCOMPARE(quit.count(), quits);
        QVERIFY(!form.isClockRunning());
        QVERIFY(form.panelText(0).isEmpty()); // no sample for a load that did not end
    }
};

PELLARO_PRIVATE_BUS_MAIN(TestSkivaraForm)
#include "tst_skivara_window.moc"
