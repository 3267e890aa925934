// The login guard of the menu's commands against the demo OA server, in process on the
// offscreen platform: a command given while nobody is logged in logs in first and goes on
// only when the login produced a user id.
#include "agent_directory.h"
#include "app_message_box.h"
#include "demo_server.h"
#include "agent_window.h"
#include "shell_services.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Each data row builds a fresh AgentWindow against the one DemoServer and the one temporary agent
// directory that all rows share. initTestCase must run first, so that the placeholder programs and
// the function list are already in that directory.
class TestMenuLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandLogsInFirst_data();
    void commandLogsInFirst();

private:
    DemoServer m_server;
    QTemporaryDir m_dir;
};

void TestMenuLogin::initTestCase()
{
    // The server must be up before any row runs, because each row points the agent's serverAddress
    // at its baseAddress.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    QVERIFY(m_dir.isValid());
    // The agent directory is redirected before any file is written, so the placeholder programs
    // and sysclient.ini land in the temporary folder that m_dir owns.
    setAgentDirectoryForTesting(m_dir.path());
    AppMessageBox::setHeadless(true);
    for (const char *program : {"Tabsight", "Skivara"}) {
        QFile file(agentDirectory() + QLatin1String(program));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // The owner's execute bit is added so that the placeholders can be started as programs.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    QVERIFY(QFile::copy(DemoServer::defaultDataDir() + QStringLiteral("/sysclient.ini"),
                        agentDirectory() + QStringLiteral("sysclient.ini")));
}

void TestMenuLogin::cleanupTestCase()
{
    // An empty path undoes the override that initTestCase set.
    setAgentDirectoryForTesting({});
}

void TestMenuLogin::commandLogsInFirst_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("program");   // empty: nothing may start
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("label");
    // The refused-account row triggers the same item as the first row but expects the command to
    // stop after the login: no program, no arguments, and the label of an unknown user.
    QTest::newRow("function, good account") << "B2" << "demo" << "Tabsight" << QStringList{"02", "收件箱"}
                                            << "当前用户：演示用户  ";
    QTest::newRow("direct login, good account") << "directLoginItem" << "demo" << "Skivara" << QStringList{"9000"}
                                                << "当前用户：演示用户  ";
    QTest::newRow("function, refused account") << "B2" << "wrong" << "" << QStringList{}
                                               << "当前用户：未知  ";
}

void TestMenuLogin::commandLogsInFirst()
{
    QFETCH(QString, item);
    QFETCH(QString, password);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, label);

    QList<Shell::Request> requests;
    // The observer records every start request instead of the test watching real processes, and it
    // returns true for each one.
    Shell::setObserver([&](const Shell::Request &request) {
        requests << request;
        return true;
    });
    AgentWindow agent;
    // Both timers are stopped so that nothing fires on its own during the row. The poll timer, by
    // contrast, is checked afterwards to be running.
    agent.watchdogTimer->stop();
    agent.countdownTimer->stop();
    agent.functionListFile = agentDirectory() + QStringLiteral("sysclient.ini");
    agent.settings().serverAddress = m_server.baseAddress();
    agent.settings().userNo = QStringLiteral("demo");
    agent.settings().password = password;
    agent.settings().timeOut = 20;
    agent.online = true; // reachable; nobody logged in yet
    QVERIFY(agent.loadFunctionList());
    agent.buildFunctionMenu();
    // The log is cleared after the menu is built, so the count of checkuser.jsp requests below
    // covers only the triggered command.
    m_server.clearReceived();

    agent.trayMenu->findChild<QAction *>(item)->trigger();
    // The observer is reset before any check, so a failing QCOMPARE, which returns early, cannot
    // leave it set for the next row.
    Shell::setObserver({});

    // There is exactly one login request, whether the account is accepted or refused.
    QCOMPARE(m_server.received("checkuser.jsp").count("=== "), 1);
    QCOMPARE(agent.userLabel->text(), label);
    QVERIFY(agent.pollTimer->isActive());
    // A refused login ends the row here: no start request was made and no user id was set.
    if (program.isEmpty()) {
        QVERIFY(requests.isEmpty());
        QVERIFY(agent.userId.isEmpty());
        return;
    }
    // 25 is the id the demo server gives the demo account, the number in its checkuser answer
    // "25;…".
    QCOMPARE(agent.userId, QStringLiteral("25"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().target, agentDirectory() + program);
    QCOMPARE(requests.first().arguments, arguments);
}

QTEST_MAIN(TestMenuLogin)
#include "tst_menu_login.moc"
