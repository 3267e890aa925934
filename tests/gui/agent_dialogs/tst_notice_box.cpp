// The agent's notice box: where it opens, which buttons it offers, what each
// way of answering returns, the five-second answer, and the poll timer.
#include "dialog_test_host.h"
#include "notice_box.h"
#include "work_area.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestNoticeBox : public QObject {
    Q_OBJECT
private slots:
    // Every test starts on a 1024 x 738 work area, the size the position rows use, so placements
    // do not depend on the screen the tests run on.
    void init() { WorkArea::setOverride(QRect(0, 0, 1024, 738)); }
    // Dropping the override returns to the real work area, so a row that set its own area in
    // placedByShowNotice leaves nothing behind.
    void cleanup() { WorkArea::setOverride(std::nullopt); }

    void position_data();
    void position();
    void placedByShowNotice_data();
    void placedByShowNotice();
    void answers_data();
    void answers();
    void answersOkByItselfAfterFiveSeconds();
    void givesThePollTimerBackItsState_data();
    void givesThePollTimerBackItsState();
    void longTextDoesNotGrowTheBox();
};

void TestNoticeBox::position_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("sender");
    QTest::addColumn<QPoint>("expected");
    // A centred box takes half the spare room on each axis: (1024 - 300) / 2 = 362 and (738 - 120)
    // / 2 = 309.
    QTest::newRow("centred") << QSize(1024, 738) << QSize(300, 120) << false << QPoint(362, 309);
    // With odd spare room the half is cut down: (1023 - 271) / 2 = 376, and (737 - 96) / 2 = 320.5
    // is expected as 320.
    QTest::newRow("centred, odd halves truncated") << QSize(1023, 737) << QSize(271, 96) << false << QPoint(376, 320);
    // With a sender the box sits 5 pixels in from the right edge and flush with the bottom: 1024 -
    // 271 - 5 = 748 and 738 - 96 = 642.
    QTest::newRow("tray corner") << QSize(1024, 738) << QSize(271, 96) << true << QPoint(748, 642);
    // A box wider than the area gets a negative x cut toward zero, so (200 - 271) / 2 = -35.5
    // gives -35, not -36. The y is (100 - 96) / 2 = 2.
    QTest::newRow("box wider than the area") << QSize(200, 100) << QSize(271, 96) << false << QPoint(-35, 2);
}

void TestNoticeBox::position()
{
    QFETCH(QSize, area);
    QFETCH(QSize, box);
    QFETCH(bool, sender);
    QFETCH(QPoint, expected);
    QCOMPARE(noticePosition(area, box, sender), expected);
}

void TestNoticeBox::placedByShowNotice_data()
{
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<bool>("sender");
    QTest::newRow("with sender") << QRect(0, 0, 1024, 738) << true;
    QTest::newRow("without sender") << QRect(0, 0, 1024, 738) << false;
    // A panel at the left: the box still takes the area's width and height as
    // its coordinates, not the area's edges.
    QTest::newRow("panel at the left") << QRect(60, 0, 964, 768) << true;
}

void TestNoticeBox::placedByShowNotice()
{
    QFETCH(QRect, workArea);
    QFETCH(bool, sender);
    WorkArea::setOverride(workArea);
    DialogTestHost host;
    host.settings().systemName = QStringLiteral("演示系统");
    NoticeAnswerer answerer;
    QObject origin;
    // The answerer records each notice it sees and answers it with OK, which is why showNotice
    // returns 1 here.
    QCOMPARE(host.showNotice(QStringLiteral("通知"), sender ? &origin : nullptr, 48), 1);
    QCOMPARE(answerer.notices.size(), 1);
    // Placed by its whole frame, which lies inside the work area.
    const QSize frame = answerer.notices[0].frame;
    QVERIFY(frame.width() >= NoticeBox::ClientWidth && frame.height() >= NoticeBox::ClientHeight);
    // The expected place is worked out from the frame, not from the client size, so a window frame
    // larger than ClientWidth x ClientHeight is part of the sum.
    QCOMPARE(answerer.notices[0].position, noticePosition(workArea.size(), frame, sender));
    // In the left-panel row the sender corner lands at x = 964 - frame width - 5, which stays
    // right of the panel's 60 pixels for any frame narrower than 899.
    QVERIFY(workArea.contains(QRect(answerer.notices[0].position, frame)));
    QCOMPARE(answerer.notices[0].caption, QStringLiteral("演示系统"));
    QCOMPARE(answerer.notices[0].text, QStringLiteral("通知"));
}

void TestNoticeBox::answers_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("48 OK") << 48 << "singleOkButton" << 1;
    QTest::newRow("33 OK") << 33 << "okButton" << 1;
    QTest::newRow("33 Cancel") << 33 << "cancelButton" << 2;
    QTest::newRow("33 Escape") << 33 << "Escape" << 2;
    QTest::newRow("33 Enter") << 33 << "Enter" << 1;
    QTest::newRow("48 Enter") << 48 << "Enter" << 1;
    QTest::newRow("48 closed") << 48 << "close" << 2;
    QTest::newRow("33 closed") << 33 << "close" << 2;
    // No Cancel offered: Escape does nothing, the box waits for OK.
    QTest::newRow("48 Escape then OK") << 48 << "Escape+singleOkButton" << 1;
}

void TestNoticeBox::answers()
{
    QFETCH(int, style);
    QFETCH(QString, action);
    QFETCH(int, expected);
    DialogTestHost host;
    bool okCancelShown = false;
    bool singleShown = false;
    // The hook runs once the box is on screen and inside the modal wait. The steps below therefore
    // act on the live box, and showNotice returns only after they end it.
    NoticeBox::setShownHook([&](NoticeBox& box) {
        okCancelShown = box.okButton->isVisible() && box.cancelButton->isVisible() && !box.singleOkButton->isVisible();
        singleShown = box.singleOkButton->isVisible() && !box.okButton->isVisible() && !box.cancelButton->isVisible();
        for (const QString& step : action.split(QLatin1Char('+'))) {
            if (step == QLatin1String("Escape")) {
                QTest::keyClick(&box, Qt::Key_Escape);
                // Escape on a box with no Cancel leaves it open with no result yet. The following
                // OK step then ends it.
                if (box.isVisible())
                    QVERIFY(box.result() == 0);
            } else if (step == QLatin1String("Enter")) {
                QTest::keyClick(&box, Qt::Key_Return);
            } else if (step == QLatin1String("close")) {
                box.close();
            } else {
                QTest::mouseClick(box.findChild<QPushButton*>(step), Qt::LeftButton);
            }
        }
    });
    const int answer = host.showNotice(QStringLiteral("确定要退出Pellaro 设置管理吗？"), nullptr, style);
    NoticeBox::setShownHook({});
    QCOMPARE(answer, expected);
    // Style 48 is the only style here that shows the single OK button; every other style shows OK
    // and Cancel side by side.
    QCOMPARE(okCancelShown, style != 48);
    QCOMPARE(singleShown, style == 48);
}

void TestNoticeBox::answersOkByItselfAfterFiveSeconds()
{
    // An unanswered exit question ends in exit.
    DialogTestHost host;
    QElapsedTimer waited;
    // No hook is set, so nothing answers the box and the call blocks until the auto-answer timer
    // fires. The 500 ms margin allows for timer and clock granularity.
    waited.start();
    QCOMPARE(host.showNotice(QStringLiteral("确定要退出Pellaro 设置管理吗？"), nullptr, 33), 1);
    // Not at once: the answer comes from the five-second timer.
    QVERIFY2(waited.elapsed() >= NoticeBox::AutoAnswerMs - 500, qPrintable(QString::number(waited.elapsed())));
}

void TestNoticeBox::givesThePollTimerBackItsState_data()
{
    QTest::addColumn<bool>("runningBefore");
    QTest::newRow("running") << true;
    QTest::newRow("stopped") << false;
}

void TestNoticeBox::givesThePollTimerBackItsState()
{
    QFETCH(bool, runningBefore);
    DialogTestHost host;
    host.setPollTimerEnabled(runningBefore);
    bool runningWhileOpen = true;
    NoticeBox::setShownHook([&](NoticeBox& box) {
        // The state is read inside the hook, while the box is open, so it shows the timer during
        // the wait rather than after it.
        runningWhileOpen = host.pollTimerEnabled();
        box.singleOkButton->click();
    });
    host.showNotice(QStringLiteral("x"), nullptr, 48);
    NoticeBox::setShownHook({});
    QVERIFY(!runningWhileOpen);
    // Both rows matter: a timer that was stopped must stay stopped and not be started when the box
    // closes.
    QCOMPARE(host.pollTimerEnabled(), runningBefore);
}

void TestNoticeBox::longTextDoesNotGrowTheBox()
{
    NoticeBox box;
    box.textLabel->setText(QStringLiteral("OA登录地址不可访问！请检查相关配置是否正确，或关闭“异常提示”选项运行！").repeated(4));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The box keeps its fixed client size however much text it holds; the label wraps inside its
    // fixed 212 x 49 area instead.
    QCOMPARE(box.size(), QSize(NoticeBox::ClientWidth, NoticeBox::ClientHeight));
    QCOMPARE(box.textLabel->size(), QSize(212, 49));
    QVERIFY(box.textLabel->wordWrap());
}

QTEST_MAIN(TestNoticeBox)
#include "tst_notice_box.moc"
