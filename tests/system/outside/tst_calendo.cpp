// Calendo against the demo OA server: it asks the agent (the real agent window, in this
// process, on the session bus) for the server's address and opens the schedule page with
// the login query it was given; offline it asks nobody and opens nothing.
#include "agent_directory.h"
#include "browser.h"
#include "calendo_window.h"
#include "demo_server.h"
#include "desk_bus.h"
#include "light_browser.h"
#include "agent_window.h"
#include "server_requests.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Fixture shared by the three tests: one demo server and one scratch folder serve them all, and
// the server's received log is cleared at the start of each test that later checks it.
class TestCalendo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensTheSchedulePageLoggedIn();
    void offlineAsksNobody();
    void withoutAgentShowsOffline();

private:
    std::unique_ptr<CalendoWindow> startCalendo(const QString &argument);

    DemoServer m_server;
    QTemporaryDir m_dir;
};

void TestCalendo::initTestCase()
{
    // Calendo and the agent talk over the session bus, so without one none of the tests can run.
    if (!DeskBus::isAvailable())
        QSKIP("no session bus: run under scripts/with-desktop.sh");
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    // The agent directory is pointed at the scratch folder for the whole run and reset in
    // cleanupTestCase.
    setAgentDirectoryForTesting(m_dir.path());
}

void TestCalendo::cleanupTestCase()
{
    setAgentDirectoryForTesting({});
}

std::unique_ptr<CalendoWindow> TestCalendo::startCalendo(const QString &argument)
{
    // An argument that does not parse yields a null window, which QVERIFY(calendo) catches in the
    // online test.
    const std::optional<CalendoArgument> parsed = CalendoArgument::parse(argument);
    if (!parsed)
        return {};
    auto window = std::make_unique<CalendoWindow>(new LightBrowser, *parsed);
    window->show();
    return window;
}

void TestCalendo::opensTheSchedulePageLoggedIn()
{
    AgentWindow agent;
    // Both timers are stopped before the agent's state is set by hand below, so it is left in the
    // state these lines give it.
    agent.watchdogTimer->stop();
    agent.countdownTimer->stop();
    agent.settings().serverAddress = m_server.baseAddress();
    agent.settings().userNo = QStringLiteral("demo");
    agent.settings().password = QStringLiteral("demo");
    // The agent counts as online with this id and name without ever logging in to the server.
    agent.online = true;
    agent.userId = QStringLiteral("25");
    agent.userName = QStringLiteral("演示用户");
    // From here the server's log holds only what Calendo asks for.
    m_server.clearReceived();

    // The argument as the agent's schedule command builds it.
    const QByteArray query = *ServerRequests::loginQuery(agent.userId, agent.settings().password);
    // The leading digit picks the mode: "1" here asks the agent, while "0" in offlineAsksNobody
    // does not; the rest is the login query.
    std::unique_ptr<CalendoWindow> calendo = startCalendo(QStringLiteral("1") + QString::fromLatin1(query));
    QVERIFY(calendo);
    // The name in the state text comes from the agent's userName, so it proves the agent answered.
    QTRY_COMPARE_WITH_TIMEOUT(calendo->stateText(), QStringLiteral("在线：演示用户"), 10000);
    QVERIFY(!calendo->isOffline());
    // The page is read only once the browser has stopped loading; earlier its body may not hold
    // the name yet.
    QTRY_VERIFY_WITH_TIMEOUT(!calendo->browser()->isBusy(), 10000);
    QVERIFY2(calendo->browser()->bodyText().contains(QStringLiteral("演示用户")),
             qPrintable(calendo->browser()->bodyText()));
    const QByteArray received = m_server.received("MySchedule.jsp");
    // The query reaches the schedule page unchanged, appended after "?".
    QVERIFY2(received.contains("GET /SYSTEMFILES/Schedule/MySchedule.jsp?" + query), received.constData());
}

void TestCalendo::offlineAsksNobody()
{
    AgentWindow agent;
    agent.watchdogTimer->stop();
    agent.countdownTimer->stop();
    m_server.clearReceived();
    std::unique_ptr<CalendoWindow> calendo =
        startCalendo(QStringLiteral("0userid=10025&password=fe9d483299598c8a8a7727714d57daa4&tempID=20240501093000"));
    // QTRY_VERIFY waits with its default timeout; no agent request is involved.
    QTRY_VERIFY(calendo->isOffline());
    QCOMPARE(calendo->stateText(), QStringLiteral("离线"));
    QVERIFY(calendo->offlinePage->text().contains(QStringLiteral("当前OA登录地址不通畅")));
    // Not only the schedule page: the server received nothing at all.
    QVERIFY(m_server.received().isEmpty());
}

void TestCalendo::withoutAgentShowsOffline()
{
    // No AgentWindow exists in this test, so the request waits for an answer that never comes.
    std::unique_ptr<CalendoWindow> calendo =
        startCalendo(QStringLiteral("1userid=10025&password=fe9d483299598c8a8a7727714d57daa4&tempID=20240501093000"));
    // No agent answers: after the request's wait the window says why it is offline.
    QTRY_VERIFY_WITH_TIMEOUT(calendo->isOffline(), 10000);
    QVERIFY(calendo->offlinePage->text().contains(QStringLiteral("未能从Pellaro取得OA登录地址")));
}

QTEST_MAIN(TestCalendo)
#include "tst_calendo.moc"
