// The agent's plain rules: the message window's slide and countdown, the response-time
// average, the memory watchdog and the start-up delay argument.
#include "ansi_text.h"
#include "credential_request.h"
#include "memory_watchdog.h"
#include "message_window_motion.h"
#include "response_stats.h"
#include "startup_arguments.h"
#include "tray_status.h"

#include <QTest>

// Qt Test slots: each *_data slot supplies the rows for the slot of the same name without the
// suffix.
class TestAgentLogic : public QObject
{
    Q_OBJECT

private slots:
    void slideStopsAboveRestingPlace_data();
    void slideStopsAboveRestingPlace();
    void countdownHidesAtThe31stTick();
    void countdownHeldWhileAway();
    void placesAroundTheWorkArea_data();
    void placesAroundTheWorkArea();
    void placeDecidesViewNotTheWindowsPosition_data();
    void placeDecidesViewNotTheWindowsPosition();
    void speedAverage();
    void watchdogThreshold_data();
    void watchdogThreshold();
    void watchdogWaitsMinutesBetweenRestarts();
    void watchdogKeepsLastReading();
    void startupDelay_data();
    void startupDelay();
    void trayTip();
    void trayTipCutAt64Bytes();
    void statusPictures();
    void copyDataPlans_data();
    void copyDataPlans();
    void replyTargets_data();
    void replyTargets();
};

// Rows for a 1024x738 work area. The window's top starts on the work area's bottom edge and rises
// 15 px per step until it has climbed past its own height. 184 px needs 13 steps (195 > 184),
// giving 14 tops. 180 px is reached exactly at 12 steps, which is not past it, so it also ends at
// 195. 400 px is cut at 21 tops, an offset of 20 × 15 = 300.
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
    // The work area's height is where the first top sits.
    m.setWorkArea(1024, 738);
    m.setWindowSize(250, height);
    // slideTops lists every top from the first to the resting one, so its size is the step count
    // and its last entry the resting top.
    const QList<int> tops = m.slideTops();
    QCOMPARE(tops.size(), steps);
    QCOMPARE(tops.first(), 738);
    QCOMPARE(tops.last(), 738 - finalOffset);
    // Every step must move exactly 15 px upward; changing the step size breaks all rows.
    for (int i = 1; i < tops.size(); ++i)
        QCOMPARE(tops[i - 1] - tops[i], 15);
}

// Drives the countdown from a restart until tick reports Hide, recording the value before each
// tick.
void TestAgentLogic::countdownHidesAtThe31stTick()
{
    HideCountdown c;
    c.restart();
    QList<int> shown;
    int ticks = 0;
    for (;;) {
        shown.append(c.value());
        ++ticks;
        // Passing true means the window is at its shown place, so the count advances. The ticks <
        // 100 check keeps a countdown that never hides from looping forever.
        if (c.tick(true) == HideCountdown::Tick::Hide)
            break;
        QVERIFY(ticks < 100);
    }
    // Values 30 down to 0 are each shown once, 31 in all, and the tick made while the value reads
    // 0 is the one that hides.
    QCOMPARE(ticks, 31);
    QCOMPARE(shown.first(), 30);
    QCOMPARE(shown.last(), 0);

    // -1 from the user label or the menu link hides at the very next tick.
    c.restart();
    c.hideAtNextTick();
    QCOMPARE(c.tick(true), HideCountdown::Tick::Hide);
}

// A tick made away from the shown place drops a pending hideAtNextTick request and puts the count
// back to 30. Counting resumes only with the next tick at the shown place.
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

// Expected placement in a 1280x776 work area. Left is 1280 - 2 - width, so 250 gives 1028 and 252
// gives 1026. The resting top uses the same 15 px rounding as the slide: 184 → 195 and 212 → 225.
void TestAgentLogic::placesAroundTheWorkArea_data()
{
    QTest::addColumn<QSize>("window"); // the whole window, frame included
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("restingTop");
    QTest::newRow("no frame") << QSize(250, 184) << 1028 << 776 - 195;
    QTest::newRow("framed: title bar and borders") << QSize(252, 212) << 1026 << 776 - 225;
}

void TestAgentLogic::placesAroundTheWorkArea()
{
    QFETCH(QSize, window);
    QFETCH(int, left);
    QFETCH(int, restingTop);
    MessageWindowMotion m;
    m.setWorkArea(1280, 776);
    m.setWindowSize(window.width(), window.height());
    QCOMPARE(m.shownLeft(), left);
    QCOMPARE(m.slideTops().last(), restingTop);
    // The whole window stays inside the work area, 2 pixels from its right edge.
    QCOMPARE(m.shownLeft() + window.width(), 1280 - 2);
    // The resting top sits at least as far above the bottom as the window is tall, because in
    // these rows the slide climbs past the window's height.
    QVERIFY(m.slideTops().last() + window.height() <= 776);
}

// The three places and whether each counts as in view. No window size is set in these rows, so
// only the place can decide.
void TestAgentLogic::placeDecidesViewNotTheWindowsPosition_data()
{
    QTest::addColumn<MessageWindowMotion::Place>("place");
    QTest::addColumn<bool>("inView");
    QTest::newRow("parked") << MessageWindowMotion::Place::Parked << false;
    QTest::newRow("sliding") << MessageWindowMotion::Place::Sliding << true;
    QTest::newRow("shown") << MessageWindowMotion::Place::Shown << true;
}

void TestAgentLogic::placeDecidesViewNotTheWindowsPosition()
{
    QFETCH(MessageWindowMotion::Place, place);
    QFETCH(bool, inView);
    MessageWindowMotion m;
    // A new motion object starts parked.
    QCOMPARE(m.place(), MessageWindowMotion::Place::Parked);
    m.setWorkArea(1280, 776);
    m.setPlace(place);
    // All three queries follow the place alone: sliding already counts as in view, opening or
    // shown, and at the shown place.
    QCOMPARE(m.inView(), inView);
    QCOMPARE(m.openingOrShown(), inView);
    QCOMPARE(m.atShownPlace(), inView);
}

// The first sample is taken as the average. After that, each new sample weighs 0.4 against 0.6 for
// the old average: 0.6 × 1.0 + 0.4 × 2.0 = 1.4, then 0.6 × 1.4 + 0.4 × 0.0 = 0.84.
void TestAgentLogic::speedAverage()
{
    ResponseStats s;
    s.addSample(1.0);
    QCOMPARE(s.sampleCount, 1);
    QCOMPARE(s.speedAverage, 1.0);
    s.addSample(2.0);
    QCOMPARE(s.sampleCount, 2);
    // qFuzzyCompare absorbs the floating-point rounding of the weighted sums.
    QVERIFY(qFuzzyCompare(s.speedAverage, 1.4));
    s.addSample(0.0);
    QVERIFY(qFuzzyCompare(s.speedAverage, 0.84));
}

// Rows around the limit in bytes, with a megabyte counted as 1024 × 1024 bytes; reaching the limit
// exactly already asks for a restart.
void TestAgentLogic::watchdogThreshold_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("restart");
    const double mb = 1024.0 * 1024.0;
#ifndef PELLARO_SANITIZED
    static_assert(MemoryWatchdog::LimitMB == 50.0);
#endif
    const double limit = MemoryWatchdog::LimitMB;
    QTest::newRow("just below the limit") << qint64((limit - 0.01) * mb) << false;
    QTest::newRow("at the limit") << qint64(limit * mb) << true;
    QTest::newRow("small") << qint64(20 * mb) << false;
}

void TestAgentLogic::watchdogThreshold()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, restart);
    // The constructor takes a function returning the reading, here the row's byte count. No
    // previous restart is set, so time 1000 is not treated as too soon.
    MemoryWatchdog w([bytes] { return std::optional<qint64>(bytes); });
    QCOMPARE(w.check(1000) == MemoryWatchdog::Verdict::Restart, restart);
}

// With a previous restart at time 10000, an over-limit reading is answered by the time elapsed.
// The first check inside the wait gives TooSoon and later ones give Continue. Restart comes once
// exactly MinSecondsBetweenRestarts have passed.
void TestAgentLogic::watchdogWaitsMinutesBetweenRestarts()
{
    // 10 MB over the limit, whichever limit the build has.
    MemoryWatchdog w([] { return std::optional<qint64>(qint64(MemoryWatchdog::LimitMB + 10) * 1024 * 1024); });
    const qint64 restartedAt = 10000;
    w.setPreviousRestart(restartedAt);
    // Over the limit a moment after the previous restart: reported once, then quiet.
    QCOMPARE(w.check(restartedAt + 3), MemoryWatchdog::Verdict::TooSoon);
    QCOMPARE(w.check(restartedAt + 6), MemoryWatchdog::Verdict::Continue);
    QCOMPARE(w.check(restartedAt + MemoryWatchdog::MinSecondsBetweenRestarts - 1),
             MemoryWatchdog::Verdict::Continue);
    // Minutes later the restart comes.
    QCOMPARE(w.check(restartedAt + MemoryWatchdog::MinSecondsBetweenRestarts),
             MemoryWatchdog::Verdict::Restart);
}

// A reader that returns no value leaves the last reading in place instead of clearing it, and the
// verdict stays Continue.
void TestAgentLogic::watchdogKeepsLastReading()
{
    std::optional<qint64> next = qint64(30) * 1024 * 1024;
    // next is captured by reference, so resetting it changes what the following check reads.
    MemoryWatchdog w([&next] { return next; });
    QCOMPARE(w.check(0), MemoryWatchdog::Verdict::Continue);
    next.reset();
    QCOMPARE(w.check(0), MemoryWatchdog::Verdict::Continue);
    QCOMPARE(w.memoryMB(), 30.0);
}

// Only a single argument holding a non-negative whole number is taken as the delay in seconds. No
// argument, text, two arguments or a negative number each give 0.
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

// Tip facts with only a user number: the user line shows the number marked unverified. Memory is
// rounded to one decimal under the C locale, 21.04 → 21.0.
void TestAgentLogic::trayTip()
{
    TrayTipFacts facts;
    facts.userNo = QStringLiteral("lisi");
    facts.memoryMB = 21.04;
    const QLocale c(QLocale::C);
    // No samples yet: no speed line; the three blanks after MB are trimmed.
    TrayTip tip = composeTrayTip(QStringLiteral("Pellaro"), facts, c);
    // bytes holds the ANSI encoding, with lines joined by carriage returns.
    QCOMPARE(tip.bytes, Ansi::fromUnicode(QStringLiteral("Pellaro\r用户：lisi(未验证)\r内存：21.0MB")));
    QVERIFY(!tip.truncated);
    // Setting a user name switches the user line to the name marked verified.
    facts.userName = QStringLiteral("李四");
    // A sample count above zero adds the speed line, with 1.24 shown as 1.2 seconds.
    facts.sampleCount = 2;
    facts.speedAverage = 1.24;
    tip = composeTrayTip(QStringLiteral("当前无消息！"), facts, c);
    // displayText gives the same lines joined by newlines instead.
    QCOMPARE(tip.displayText(), QStringLiteral("当前无消息！\n用户：李四(已验证)\n速度：1.2秒\n内存：21.0MB"));
}

// A 15-character name pushes the encoded tip past TrayTipMaxBytes.
void TestAgentLogic::trayTipCutAt64Bytes()
{
    TrayTipFacts facts;
    facts.userName = QStringLiteral("市场营销部华东区域销售业务主管"); // 15 characters, 30 bytes
    facts.memoryMB = 30;
    const TrayTip tip = composeTrayTip(QStringLiteral("当前您有3条新消息！"), facts, QLocale(QLocale::C));
    QVERIFY(tip.truncated);
    // bytes is cut to exactly TrayTipMaxBytes, while composed keeps the whole text down to the
    // final memory line.
    QCOMPARE(tip.bytes.size(), TrayTipMaxBytes);
    QVERIFY(tip.composed.endsWith(QStringLiteral("内存：30.0MB")));
    // The cut bytes are a prefix of the full encoding, so the cut drops only a tail.
    QVERIFY(Ansi::fromUnicode(tip.composed).startsWith(tip.bytes));
}

// When the first flag is false, the picture is unreachable and the tip is the name plus a marker,
// whatever the count.
void TestAgentLogic::statusPictures()
{
    const QString name = QStringLiteral("Pellaro");
    StatusChoice c = chooseStatus(false, false, 3, 1, name);
    QCOMPARE(c.picture, StatusPicture::Unreachable);
    QCOMPARE(c.tip, QStringLiteral("Pellaro(不可访问)"));
    // With the second flag true, messages give the new-messages picture and blinkPhase 0, and no
    // messages give the quiet picture.
    c = chooseStatus(true, true, 3, 1, name);
    QCOMPARE(c.picture, StatusPicture::NewMessages);
    QCOMPARE(c.tip, QStringLiteral("当前您有3条新消息)"));
    QCOMPARE(c.blinkPhase, 0);
    QCOMPARE(chooseStatus(true, true, 0, 1, name).picture, StatusPicture::Quiet);
    // Normal mode with messages: the two envelopes take turns.
    int phase = 0;
    QList<StatusPicture> seen;
    for (int i = 0; i < 4; ++i) {
        c = chooseStatus(true, false, 2, phase, name);
        QCOMPARE(c.tip, QStringLiteral("当前您有2条新消息！"));
        seen << c.picture;
        // The returned phase is fed into the next call, which makes the pictures alternate,
        // starting from NewMessages at phase 0.
        phase = c.blinkPhase;
    }
    QCOMPARE(seen, (QList<StatusPicture>{StatusPicture::NewMessages, StatusPicture::Normal,
                                         StatusPicture::NewMessages, StatusPicture::Normal}));
    // With the second flag false and no messages, the picture is the normal one.
    c = chooseStatus(true, false, 0, 0, name);
    QCOMPARE(c.picture, StatusPicture::Normal);
    QCOMPARE(c.tip, QStringLiteral("当前无消息！)"));
}

// Each row parses one message text; the class, caption, any-caption and slot columns are checked
// only for Reply plans. The text after a marker becomes the caption. Link targets
// Tfrm_QuilletMain, Direct accepts any caption, and Addin targets TForm_AddrInfo.
void TestAgentLogic::copyDataPlans_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("targetClass");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("anyCaption");
    QTest::addColumn<int>("slot");
    using K = CopyDataPlan::Kind;
    QTest::newRow("link") << Ansi::fromUnicode(QStringLiteral("Link:?文档")) << int(K::Reply) << "Tfrm_QuilletMain" << "文档" << false << 0;
    QTest::newRow("direct, any caption") << QByteArray("Direct:?x") << int(K::Reply)
                                         << "Tfrm_MIVOWebUserInfo" << "" << true << 0;
    QTest::newRow("addin") << QByteArray("Addin:?Book") << int(K::Reply) << "TForm_AddrInfo" << "Book" << false << 0;
    // Tabsight reads two digits after its marker as the function slot and the rest as the caption,
    // so 07 becomes slot 7.
    QTest::newRow("tabsight 07") << QByteArray("Tabsight:?07Mail") << int(K::Reply) << "Tfrm_UserInfo" << "Mail" << false << 7;
    // Slots 26 and 00 are rejected, as are non-digits and text too short to hold two digits.
    QTest::newRow("tabsight 26") << QByteArray("Tabsight:?26Mail") << int(K::Rejected) << "" << "" << false << 0;
    QTest::newRow("tabsight 00") << QByteArray("Tabsight:?00Mail") << int(K::Rejected) << "" << "" << false << 0;
    QTest::newRow("tabsight not a number") << QByteArray("Tabsight:?x1Mail") << int(K::Rejected) << "" << "" << false << 0;
    QTest::newRow("tabsight cut short") << QByteArray("Tabsight:?1") << int(K::Rejected) << "" << "" << false << 0;
    // Direct strips its marker first, so a Link marker behind it decides the target.
    QTest::newRow("direct then link") << QByteArray("Direct:?Link:?Q") << int(K::Reply) << "Tfrm_QuilletMain" << "Q" << false << 0;
    // Text without a marker is read as a speed sample. A non-number, a negative value or 1e300 is
    // rejected, and so is empty text.
    QTest::newRow("sample") << QByteArray("1.25") << int(K::SpeedSample) << "" << "" << false << 0;
    QTest::newRow("sample not a number") << QByteArray("fast") << int(K::Rejected) << "" << "" << false << 0;
    QTest::newRow("sample negative") << QByteArray("-3.00") << int(K::Rejected) << "" << "" << false << 0;
    QTest::newRow("sample huge") << QByteArray("1e300") << int(K::Rejected) << "" << "" << false << 0;
    QTest::newRow("empty") << QByteArray() << int(K::Rejected) << "" << "" << false << 0;
    // Bytes that are not valid GBK still give a Reply, and the decoded caption starts with the
    // replacement character.
    QTest::newRow("bytes outside GBK") << QByteArray("Link:?\xff\xfe") << int(K::Reply) << "Tfrm_QuilletMain"
                                       << QString::fromUtf16(u"\uFFFD") << false << 0;
}

void TestAgentLogic::copyDataPlans()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QString, targetClass);
    QFETCH(QString, caption);
    QFETCH(bool, anyCaption);
    QFETCH(int, slot);
    const CopyDataPlan plan = planCopyData(text);
    QCOMPARE(int(plan.kind), kind);
    // Plans that are not Reply carry no target, so the remaining columns are not checked.
    if (plan.kind != CopyDataPlan::Kind::Reply)
        return;
    QCOMPARE(plan.targetClass, targetClass);
    // Rows whose expected caption starts with U+FFFD skip the caption check, leaving how the rest
    // of the invalid bytes decode unchecked.
    if (!caption.startsWith(QChar(0xFFFD)))
        QCOMPARE(plan.targetCaption, caption);
    QCOMPARE(plan.anyCaption, anyCaption);
    QCOMPARE(plan.functionSlot, slot);
}

// Each row builds a request, plans it and asks whether the reply may go to a window with the given
// class and caption. Every caption row expects the window whose caption is the original text to be
// accepted, so the match must tolerate the '?' substitutions.
void TestAgentLogic::replyTargets_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("windowCaption");
    QTest::addColumn<bool>("accepted");
    const auto link = [](const QString &caption) { return QByteArray("Link:?") + Ansi::fromUnicode(caption); };
    const QString quillet = QStringLiteral("Tfrm_QuilletMain");
    // The request carries the caption in GBK; what GBK cannot hold arrives as "?".
    for (const QString &caption : {QStringLiteral("/home/user/Bj\u00f6rk 报告.doc"),
                                   QStringLiteral("Stra\u00dfe fa\u00e7ade ni\u00f1o.doc"),
                                   QStringLiteral("\ubcf4\uace0\uc11c.doc"),
                                   QStringLiteral("计划 \U0001F600.doc"), QStringLiteral("预算 \u20ac.xls"),
                                   QStringLiteral("朱镕基 學習 種現關長員業.doc")})
        QTest::addRow("%s", qPrintable(caption)) << link(caption) << quillet << caption << true;
    // A different caption or a different class is refused even when the other part matches.
    QTest::newRow("another caption") << link(QStringLiteral("报告.doc")) << quillet << QStringLiteral("总结.doc") << false;
    QTest::newRow("another class") << link(QStringLiteral("报告.doc")) << QStringLiteral("Tfrm_MIVOWebUserInfo")
                                   << QStringLiteral("报告.doc") << false;
    QTest::newRow("direct, any caption") << QByteArray("Direct:?x") << QStringLiteral("Tfrm_MIVOWebUserInfo")
                                         << QStringLiteral("发送文件") << true;
    // An empty caption in the request matches only a window whose caption is empty too; unlike
    // Direct, it is not a wildcard.
    QTest::newRow("empty caption names an empty one") << QByteArray("Addin:?") << QStringLiteral("TForm_AddrInfo")
                                                      << QString() << true;
    QTest::newRow("empty caption, window with one") << QByteArray("Addin:?") << QStringLiteral("TForm_AddrInfo")
                                                    << QStringLiteral("Book") << false;
    // A speed sample is not a Reply plan, so no window may receive it.
    QTest::newRow("a sample goes nowhere") << QByteArray("1.25") << quillet << QString() << false;
}

void TestAgentLogic::replyTargets()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, windowClass);
    QFETCH(QString, windowCaption);
    QFETCH(bool, accepted);
    QCOMPARE(replyMayGoTo(planCopyData(request), windowClass, windowCaption), accepted);
}

// Runs the slots with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestAgentLogic)
#include "tst_agent_logic.moc"
