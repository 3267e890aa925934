// The agent's function menu with real programs: the real Nimbra in a portable directory
// with the real Tabsight, against the demo OA server, on a desktop with a tray host
// (scripts/with-desktop.sh). The menu is opened with a right click on the tray icon and
// an item chosen with the keyboard, as a user would.
#include "agent_fixture.h"
#include "demo_server.h"
#include "desktop_windows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {

constexpr int StartMs = 30000;

// The processes running program, with their arguments (the program's own name left out).
QMap<qint64, QStringList> processesOf(const QString &program)
{
    QMap<qint64, QStringList> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> parts = file.readAll().split('\0');
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        if (parts.isEmpty() || QString::fromLocal8Bit(parts.first()) != program)
            continue;
        QStringList arguments;
        for (qsizetype i = 1; i < parts.size(); ++i)
            arguments << QString::fromUtf8(parts.at(i));
        found.insert(pid, arguments);
    }
    return found;
}

} // namespace

class TestMenuSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void functionClickStartsTheViewerWithTheSlotsPage();
    void secondClickBringsTheViewerForward();
    void directLoginWithoutSkivaraNamesTheApplication();

private:
    // Right click on the tray icon; once the menu is up, the keys. False when the menu did
    // not open (the agent keeps it closed while a request runs): then nothing was typed.
    bool chooseFromTrayMenu(const QStringList &keys);
    QString viewer() const { return m_agent.directory() + QStringLiteral("Tabsight"); }

    DemoServer m_server;
    AgentFixture m_agent;
};

void TestMenuSystem::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display with a tray host: run under scripts/with-desktop.sh");
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    // lisi has no unread message: no message window covers anything.
    QVERIFY2(m_agent.prepare(m_server.baseAddress(), QStringLiteral("lisi"), QStringLiteral("lisi123")),
             qPrintable(m_agent.errorString()));
    // The real viewer in place of the fixture's placeholder.
    QFile::remove(viewer());
    QVERIFY(QFile::copy(QStringLiteral(PELLARO_BIN_DIR "/Tabsight"), viewer()));
    QVERIFY2(m_agent.start(), qPrintable(m_agent.errorString()));
    QVERIFY2(m_agent.waitForLog("started; online true logged in true", StartMs), m_agent.log().constData());
    QVERIFY(m_agent.log().contains("menu built: 6 in the menu, 5 under"));
    QVERIFY(m_agent.waitForLog("tray icon added", StartMs));
}

void TestMenuSystem::cleanupTestCase()
{
    // The viewers go when the agent goes; whatever is left of them is ended here.
    m_agent.stop();
    if (!QTest::qWaitFor([this] { return processesOf(viewer()).isEmpty(); }, 5000))
        qWarning("a viewer outlived the agent");
    for (const qint64 pid : processesOf(viewer()).keys())
        ::kill(pid_t(pid), SIGTERM);
}

bool TestMenuSystem::chooseFromTrayMenu(const QStringList &keys)
{
    // A click that comes while the agent's poll request runs is refused; the poll ends
    // within its time limit, so a later click opens the menu.
    const bool open = QTest::qWaitFor([this] { return m_agent.rightClickTrayIcon(); }, 20000);
    if (open)
        AgentFixture::typeKeys(keys + QStringList{QStringLiteral("Return")});
    return open;
}

// browserLoginItem, directLoginItem, 最新消息, then the main-menu functions in slot order: 收件箱 is the fifth item.
static const QStringList InBox{"Down", "Down", "Down", "Down", "Down"};

void TestMenuSystem::functionClickStartsTheViewerWithTheSlotsPage()
{
    m_server.clearReceived();
    QVERIFY(chooseFromTrayMenu(InBox));

    // Started from the agent's directory with "0" + the slot and the caption.
    QVERIFY(QTest::qWaitFor([this] { return !processesOf(viewer()).isEmpty(); }, 15000));
    const QList<QStringList> started = processesOf(viewer()).values();
    QCOMPARE(started, QList<QStringList>({QStringList{"02", "收件箱"}}));

    // The viewer asked the agent over the bus and got slot 2's path: the server sees the
    // page asked for with the login query of lisi (id 26).
    const QByteArray digest = QCryptographicHash::hash("lisi123", QCryptographicHash::Md5).toHex();
    const QByteArray expected = "GET /SYSTEMFILES/Email/MailList.jsp?mailType=2&userid=10026&password=" + digest + "&tempID=";
    QVERIFY2(QTest::qWaitFor([&] { return m_server.received("MailList.jsp").contains(expected); }, 30000),
             m_server.received().constData());
    QVERIFY(m_agent.log().contains("reply to \"Tfrm_UserInfo\" \"收件箱\" : delivered"));

    // Its window is on the bus under the viewer's class and the function's caption.
    const QByteArray windows = m_agent.deskmsg({QStringLiteral("list")});
    QVERIFY2(windows.contains("Tfrm_UserInfo") && windows.contains("收件箱"), windows.constData());
}

void TestMenuSystem::secondClickBringsTheViewerForward()
{
    const QMap<qint64, QStringList> before = processesOf(viewer());
    QCOMPARE(before.size(), 1);
    const qsizetype mark = m_agent.log().size();
    m_server.clearReceived();

    QVERIFY(chooseFromTrayMenu(InBox));
    QVERIFY2(m_agent.waitForLog("function 2 already open; brought forward", 15000, mark),
             m_agent.log().mid(mark).constData());
    // The viewer itself was asked to come forward (it logs to the agent's output, which it
    // inherited) and no second one started.
    QVERIFY2(m_agent.waitForLog("brought to the front: \"收件箱\"", 10000, mark),
             m_agent.log().mid(mark).constData());
    QCOMPARE(processesOf(viewer()), before);
    QVERIFY(m_server.received("MailList.jsp").isEmpty());
}

// OA2 is the first item, OA1 (the direct login) the second.
static const QStringList DirectLogin{"Down", "Down"};

// Without Skivara beside it, the direct login tells so in a plain box: its title on the X
// server is the application's title the agent sets at start, "Pellaro", and nothing else.
void TestMenuSystem::directLoginWithoutSkivaraNamesTheApplication()
{
    QFile::remove(m_agent.directory() + QStringLiteral("Skivara"));
    QVERIFY(chooseFromTrayMenu(DirectLogin));
    quint32 box = 0;
    QVERIFY(QTest::qWaitFor([&] { return (box = DesktopWindows::findByTitle(m_agent.pid(), QStringLiteral("Pellaro"))) != 0; },
                            15000));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(box)});
    AgentFixture::typeKeys({QStringLiteral("Return")});
    QVERIFY(QTest::qWaitFor([&] { return DesktopWindows::findByTitle(m_agent.pid(), QStringLiteral("Pellaro")) == 0; },
                            10000));
}

QTEST_MAIN(TestMenuSystem)
#include "tst_menu_system.moc"
