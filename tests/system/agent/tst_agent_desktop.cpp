// The real Nimbra on a desktop like the users' one (scripts/with-desktop.sh): a window
// manager that frames windows and keeps them on the screen, a tray host that reserves its
// strip, the GTK platform theme. Windows are checked by their frames against the work area,
// as the X server and the window manager report them.
#include "agent_fixture.h"
#include "demo_server.h"
#include "desktop_windows.h"
#include "memory_watchdog.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

constexpr int StartMs = 30000;
// A poll every 8 s, plus a page load and the slide.
constexpr int PollMs = 30000;
// The countdown of 30 s, plus a tick and the X server catching up.
constexpr int CountdownMs = 45000;
const QString MessageWindowTitle = QStringLiteral("让协同无处不在");

// Kilobytes of a field of /proc/PID/status, in MB.
double statusMB(qint64 pid, const QByteArray &field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).simplified().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

bool mapsLibrary(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(name);
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestAgentDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageWindowSlidesInAboveTheTray_data();
    void messageWindowSlidesInAboveTheTray();
    void closingTheWindowAsksTheExitQuestion_data();
    void closingTheWindowAsksTheExitQuestion();
    void menuOfTheWindowStaysOpen();
    void watchdogCountsTheAgentsOwnMemory_data();
    void watchdogCountsTheAgentsOwnMemory();

private:
    // Starts server and agent for lisi, who has no unread message, so the window stays
    // parked until the test posts one.
    void startLoggedIn(DemoServer &server, AgentFixture &agent);
    // Posts a message for lisi and waits until the window has slid in and is mapped.
    void announce(DemoServer &server, AgentFixture &agent, AgentFixture::Window &window);
};

void TestAgentDesktop::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a desktop: run under scripts/with-desktop.sh");
}

void TestAgentDesktop::startLoggedIn(DemoServer &server, AgentFixture &agent)
{
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY2(agent.prepare(server.baseAddress(), QStringLiteral("lisi"), QStringLiteral("lisi123")),
             qPrintable(agent.errorString()));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));
    QVERIFY2(agent.waitForLog("started; online true logged in true", StartMs), agent.log().constData());
    QVERIFY2(agent.waitForLog("tray icon added", StartMs), agent.log().constData());
}

void TestAgentDesktop::announce(DemoServer &server, AgentFixture &agent, AgentFixture::Window &window)
{
    const qsizetype mark = agent.log().size();
    QVERIFY(server.postMessage(QStringLiteral("lisi"), QStringLiteral("admin"), QStringLiteral("桌面测试")));
    QVERIFY2(agent.waitForLog("message window shown", PollMs, mark), agent.log().mid(mark).constData());
    // The X server may be a step behind the agent's log on a busy machine.
    QVERIFY(QTest::qWaitFor([&] {
        window = agent.mainWindow();
        return window.viewable;
    }, 15000));
}

void TestAgentDesktop::messageWindowSlidesInAboveTheTray_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("scale 1") << 1;
    QTest::newRow("scale 2") << 2;
}

void TestAgentDesktop::messageWindowSlidesInAboveTheTray()
{
    QFETCH(int, scale);
    DemoServer server;
    AgentFixture agent;
    if (scale != 1)
        agent.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;

    // Parked, nothing of the window is on the screen: it covers neither the tray icon nor
    // anything else.
    QVERIFY(!agent.mainWindow().viewable);

    AgentFixture::Window window;
    announce(server, agent, window);
    if (QTest::currentTestFailed())
        return;
    const QRect area = DesktopWindows::workArea();
    const QRect frame = window.frame();
    const QString where = QStringLiteral("frame %1, client %2, work area %3")
                              .arg(describe(frame), describe(window.client), describe(area));
    QVERIFY2(!window.extents.isNull(), qPrintable(QStringLiteral("no frame: no window manager? ") + where));
    QCOMPARE(window.client.size(), QSize(250, 184) * scale);
    // The whole window, frame included, lies inside the work area, so above the tray.
    QVERIFY2(area.contains(frame), qPrintable(where));
    // 2 pixels from the right edge; it stopped at the first 15-pixel step of the slide above
    // its resting place. In the agent's own pixels; scaled, the frame's odd pixels round.
    const int rightGap = area.right() - frame.right();
    const int bottomGap = area.bottom() - frame.bottom();
    if (scale == 1) {
        QVERIFY2(rightGap == 2, qPrintable(where));
        QVERIFY2(frame.top() == area.bottom() + 1 - 15 * (frame.height() / 15 + 1), qPrintable(where));
    } else {
        QVERIFY2(rightGap >= 2 * scale && rightGap <= 4 * scale, qPrintable(where));
        QVERIFY2(bottomGap >= 1 && bottomGap <= 17 * scale, qPrintable(where));
    }

    // The countdown hides it again: not on the screen at all.
    const qsizetype mark = agent.log().size();
    QVERIFY2(agent.waitForLog("message window hidden", CountdownMs, mark), agent.log().constData());
    QVERIFY(QTest::qWaitFor([&] { return !agent.mainWindow().viewable; }, 15000));
    QVERIFY(agent.isRunning());
    QCOMPARE(agent.errorCount(QStringLiteral("系统未获异常")), 0);
}

void TestAgentDesktop::closingTheWindowAsksTheExitQuestion_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Escape answers Cancel: the agent stays") << "Escape" << false;
    QTest::newRow("Return answers No: the agent ends") << "Return" << true;
}

void TestAgentDesktop::closingTheWindowAsksTheExitQuestion()
{
    QFETCH(QString, key);
    QFETCH(bool, ends);
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    AgentFixture::Window window;
    announce(server, agent, window);
    if (QTest::currentTestFailed())
        return;

    // Alt+F4, as the title bar's close button: the window manager asks the window to close.
    const QString id = DesktopWindows::windowsOf(agent.pid(), MessageWindowTitle).value(0);
    QVERIFY(DesktopWindows::typeInto(id, {QStringLiteral("alt+F4")}));
    DesktopWindows::Window question;
    QVERIFY2(QTest::qWaitFor([&] {
        question = DesktopWindows::viewableWindowOf(agent.pid(), QStringLiteral("^提示$"));
        return question.found;
    }, 15000), "no exit question");
    QVERIFY2(DesktopWindows::workArea().contains(question.frame()), qPrintable(describe(question.frame())));
    QVERIFY(DesktopWindows::typeInto(question.id, {key}));

    if (ends) {
        QVERIFY(QTest::qWaitFor([&] { return !agent.isRunning(); }, 15000));
        // No keeps the stored account.
        QFile settings(agent.directory() + QStringLiteral("sysfile.ini"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("userno=lisi"));
        return;
    }
    // Cancel: the window stays until its countdown, and later messages come as before.
    QVERIFY(agent.mainWindow().viewable);
    QVERIFY2(agent.waitForLog("message window hidden", CountdownMs, agent.log().lastIndexOf("message window shown")),
             agent.log().constData());
    announce(server, agent, window);
    QVERIFY(agent.isRunning());
}

void TestAgentDesktop::menuOfTheWindowStaysOpen()
{
    DemoServer server;
    AgentFixture agent;
    startLoggedIn(server, agent);
    if (QTest::currentTestFailed())
        return;
    AgentFixture::Window window;
    announce(server, agent, window);
    if (QTest::currentTestFailed())
        return;
    const QStringList before = DesktopWindows::windowsOf(agent.pid());

    // A click on "[菜单]" at the left of the bottom bar.
    const QPoint link = window.client.topLeft() + QPoint(20, 184 - 14);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(link.x()),
                                                  QString::number(link.y()), QStringLiteral("click"),
                                                  QStringLiteral("1")});
    QString menuId;
    auto menuShown = [&] {
        for (const QString &id : DesktopWindows::windowsOf(agent.pid())) {
            const DesktopWindows::Window w = DesktopWindows::window(id);
            if (w.viewable && w.client.size() != window.client.size()) {
                menuId = id;
                return true;
            }
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(menuShown, 15000), "the menu did not open");
    const qsizetype mark = agent.log().size();
    // It stays open while the user reads it: the window no longer hides under it at the
    // next countdown tick. Nothing to wait for but time.
    QTest::qWait(3000);
    QVERIFY(DesktopWindows::window(menuId).viewable);
    QVERIFY(agent.mainWindow().viewable);
    QVERIFY(!agent.log().mid(mark).contains("message window hidden"));

    // Dismissed, the window may hide.
    QVERIFY(DesktopWindows::type({QStringLiteral("Escape")}));
    QVERIFY2(agent.waitForLog("message window hidden", 15000, mark), agent.log().mid(mark).constData());
    QVERIFY(agent.isRunning());
}

void TestAgentDesktop::watchdogCountsTheAgentsOwnMemory_data()
{
    QTest::addColumn<int>("heldMB");
    QTest::newRow("GTK theme alone: no restart") << 0;
    // 10 MB over the limit of the build (the sanitizer build allows more).
    QTest::newRow("over the limit: one restart, then no second within minutes")
        << int(MemoryWatchdog::LimitMB) + 10;
}

void TestAgentDesktop::watchdogCountsTheAgentsOwnMemory()
{
    QFETCH(int, heldMB);
    DemoServer server;
    AgentFixture agent;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY2(agent.prepare(server.baseAddress(), QStringLiteral("lisi"), QStringLiteral("lisi123")),
             qPrintable(agent.errorString()));
    // Test seam: the agent holds that much memory of its own from its start, as a leak would.
    if (heldMB > 0)
        agent.setEnvironment(QStringLiteral("PELLARO_TEST_HOLD_MB"), QString::number(heldMB));
    QVERIFY2(agent.start(), qPrintable(agent.errorString()));
    const qint64 first = agent.pid();

    if (heldMB == 0) {
        QVERIFY2(agent.waitForLog("started; online true logged in true", StartMs), agent.log().constData());
        // The desktop loads the GTK theme, whose shared libraries make the resident size large.
        QVERIFY2(mapsLibrary(first, "libqgtk3"), "the GTK platform theme is not loaded: run under scripts/with-desktop.sh");
        // Several watchdog readings (every 3 s) without a restart. Nothing to wait for but time.
        QTest::qWait(10000);
        QVERIFY(agent.isRunning());
        QCOMPARE(agent.pid(), first);
        QCOMPARE(agent.errorCount(QStringLiteral("内存占用过大")), 0);
        const double own = statusMB(first, "RssAnon") + statusMB(first, "RssShmem");
        qInfo("resident %.1f MB, own %.1f MB", statusMB(first, "VmRSS"), own);
        QVERIFY(own < MemoryWatchdog::LimitMB);
        return;
    }

    // The first copy restarts at its first reading and ends.
    QVERIFY2(agent.waitForError(QStringLiteral("内存占用过大！"), StartMs), qPrintable(agent.errors()));
    QVERIFY(QTest::qWaitFor([&] { return !agent.isRunning(); }, 15000));
    // The fresh copy holds the same and would restart at once: it logs that once and runs on.
    const QString skipped = QStringLiteral("距上次重启不足");
    QVERIFY2(agent.waitForError(skipped, StartMs), qPrintable(agent.errors()));
    const QList<qint64> copies = agent.agentProcesses();
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first() != first);
    QTest::qWait(10000);
    QCOMPARE(agent.agentProcesses(), copies);
    QCOMPARE(agent.errorCount(QStringLiteral("内存占用过大")), 2);
    QCOMPARE(agent.errorCount(skipped), 1);
}

QTEST_MAIN(TestAgentDesktop)
#include "tst_agent_desktop.moc"
