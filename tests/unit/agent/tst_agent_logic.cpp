// The agent's plain rules: the message window's slide and countdown, the response-time
// average, the memory watchdog and the start-up delay argument.
#include "memory_watchdog.h"
#include "message_window_motion.h"
#include "response_stats.h"
#include "startup_arguments.h"

#include <QTest>

class TestAgentLogic : public QObject
{
    Q_OBJECT

private slots:
    void slideStopsAboveRestingPlace_data();
    void slideStopsAboveRestingPlace();
    void countdownHidesAtThe31stTick();
    void countdownHeldWhileAway();
    void placesAroundTheWorkArea();
    void speedAverage();
    void watchdogThreshold_data();
    void watchdogThreshold();
    void watchdogKeepsLastReading();
    void startupDelay_data();
    void startupDelay();
};

void TestAgentLogic::slideStopsAboveRestingPlace_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("finalOffset");
    QTest::newRow("210 px stops at i=15") << 210 << 16 << 225;
    QTest::newRow("184 px window") << 184 << 14 << 195;
    QTest::newRow("exact multiple of 15 goes one step further") << 180 << 14 << 195;
    QTest::newRow("taller than 21 steps") << 400 << 21 << 300;
}

void TestAgentLogic::slideStopsAboveRestingPlace()
{
    QFETCH(int, height);
    QFETCH(int, steps);
    QFETCH(int, finalOffset);
    MessageWindowMotion m;
    m.setWorkArea(1024, 738);
    m.setWindowSize(250, height);
    const QList<int> tops = m.slideTops();
    QCOMPARE(tops.size(), steps);
    QCOMPARE(tops.first(), 738);
    QCOMPARE(tops.last(), 738 - finalOffset);
    for (int i = 1; i < tops.size(); ++i)
        QCOMPARE(tops[i - 1] - tops[i], 15);
}

void TestAgentLogic::countdownHidesAtThe31stTick()
{
    HideCountdown c;
    c.restart();
    QList<int> shown;
    int ticks = 0;
    for (;;) {
        shown.append(c.value());
        ++ticks;
        if (c.tick(true) == HideCountdown::Tick::Hide)
            break;
        QVERIFY(ticks < 100);
    }
    QCOMPARE(ticks, 31);
    QCOMPARE(shown.first(), 30);
    QCOMPARE(shown.last(), 0);

    // -1 from the user label or the menu link hides at the very next tick.
    c.restart();
    c.hideAtNextTick();
    QCOMPARE(c.tick(true), HideCountdown::Tick::Hide);
}

void TestAgentLogic::countdownHeldWhileAway()
{
    HideCountdown c;
    c.hideAtNextTick();
    // Not at its shown place (parked, loading, sliding): held at the start.
    QCOMPARE(c.tick(false), HideCountdown::Tick::Counting);
    QCOMPARE(c.value(), 30);
    QCOMPARE(c.tick(true), HideCountdown::Tick::Counting);
    QCOMPARE(c.value(), 29);
}

void TestAgentLogic::placesAroundTheWorkArea()
{
    MessageWindowMotion m;
    m.setWorkArea(1280, 776);
    m.setWindowSize(250, 184);
    QCOMPARE(m.shownLeft(), 1028);
    QCOMPARE(m.hiddenLeft(), 1300);
    QCOMPARE(m.loadingLeft(), 1560);
    QCOMPARE(m.loadingTop(), 776 - 187);
    QVERIFY(m.inView(m.shownLeft()));
    QVERIFY(m.atShownPlace(m.shownLeft()));
    QVERIFY(!m.inView(m.hiddenLeft()));
    QVERIFY(!m.openingOrShown(m.hiddenLeft()));
    QVERIFY(!m.openingOrShown(m.loadingLeft()));
    QVERIFY(m.openingOrShown(1269));
    QVERIFY(!m.inView(1180));
    QVERIFY(m.inView(1179));
    QVERIFY(m.atShownPlace(1040));
    QVERIFY(!m.atShownPlace(1041));
}

void TestAgentLogic::speedAverage()
{
    ResponseStats s;
    s.addSample(1.0);
    QCOMPARE(s.SampleCount, 1);
    QCOMPARE(s.SpeedAverage, 1.0);
    s.addSample(2.0);
    QCOMPARE(s.SampleCount, 2);
    QVERIFY(qFuzzyCompare(s.SpeedAverage, 1.4));
    s.addSample(0.0);
    QVERIFY(qFuzzyCompare(s.SpeedAverage, 0.84));
}

void TestAgentLogic::watchdogThreshold_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("restart");
    const double mb = 1024.0 * 1024.0;
    QTest::newRow("49.99 MB") << qint64(49.99 * mb) << false;
    QTest::newRow("50.00 MB") << qint64(50 * mb) << true;
    QTest::newRow("small") << qint64(20 * mb) << false;
}

void TestAgentLogic::watchdogThreshold()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, restart);
    MemoryWatchdog w([bytes] { return std::optional<qint64>(bytes); });
    QCOMPARE(w.check(), restart);
}

void TestAgentLogic::watchdogKeepsLastReading()
{
    std::optional<qint64> next = qint64(30) * 1024 * 1024;
    MemoryWatchdog w([&next] { return next; });
    QVERIFY(!w.check());
    next.reset();
    QVERIFY(!w.check());
    QCOMPARE(w.memoryMB(), 30.0);
}

void TestAgentLogic::startupDelay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("delay");
    QTest::newRow("none") << QStringList() << 0;
    QTest::newRow("60") << QStringList{"60"} << 60;
    QTest::newRow("not a number") << QStringList{"soon"} << 0;
    QTest::newRow("two arguments") << QStringList{"60", "5"} << 0;
    QTest::newRow("negative") << QStringList{"-5"} << 0;
}

void TestAgentLogic::startupDelay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, delay);
    QCOMPARE(startupDelaySeconds(arguments), delay);
}

QTEST_GUILESS_MAIN(TestAgentLogic)
#include "tst_agent_logic.moc"
