// AgentWindow on the offscreen platform. Boxes are answered through the message-box
// seam, notices through their hook; files live in a temporary agent directory.
#include "agent_directory.h"
#include "app_message_box.h"
#include "browser.h"
#include "desk_handle.h"
#include "exception_handler.h"
#include "ini_file.h"
#include "link_label.h"
#include "login_entry.h"
#include "agent_window.h"
#include "notice_box.h"
#include "settings_store.h"
#include "shell_services.h"
#include "work_area.h"
#include "working_set.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QCloseEvent>
#include <QDateTime>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

// Each slot gets a new AgentWindow over a new temporary agent directory from init, and cleanup
// removes the hook, work-area override and directory that init installed, so no slot sees
// settings, log lines or timers left behind by another.
class TestAgentWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statusSwitchesSaveEveryKey_data();
    void statusSwitchesSaveEveryKey();
    void quietModeOffParksTheWindow();
    void closeButtonAsksTheExitQuestion();
    void minimizingPutsTheWindowAway();
    void longTipIsCutAndLoggedOncePerTip();
    void openingWhileOfflineOnlyNotifies();
    void samplesFoldIntoTheAverage();
    void everySixthExceptionWarns();
    // Last: a restart and an answered exit question end the program's event loops for good.
    void watchdogRestartsAtTheLimit_data();
    void watchdogRestartsAtTheLimit();
    void exitQuestion_data();
    void exitQuestion();
    void userLabelShowsTheWholeName_data();
    void userLabelShowsTheWholeName();

private:
    // Returns the agent's error log as text, or an empty string while no log exists yet; slots
    // count lines in it to see how often something was logged.
    QString errorLog() const;

    // Owned here so that cleanup can delete the directory only after the window built over it is
    // gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AgentWindow> m_agent;
    // Text of each notice shown since init, in order, filled by the hook that init installs.
    QStringList m_notices;
};

void TestAgentWindow::initTestCase()
{
    // From here on, slots answer boxes with setNextAnswer and read them back with shownBoxes, so
    // no slot waits on a dialog.
    AppMessageBox::setHeadless(true);
}

void TestAgentWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before the window is built, since the settings file path below and errorLog both derive
    // from agentDirectory().
    setAgentDirectoryForTesting(m_dir->path());
    // The login entry goes below the data home; keep it in the test's directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path() + QStringLiteral("/data")));
    // A fixed 1024 by 738 work area makes window placement the same on every machine the test runs
    // on.
    WorkArea::setOverride(QRect(0, 0, 1024, 738));
    AppMessageBox::clearShownBoxes();
    m_notices.clear();
    // The hook records each notice's text and clicks its OK button at once, so a notice never
    // waits for a user.
    NoticeBox::setShownHook([this](NoticeBox &box) {
        m_notices << box.textLabel->text();
        box.singleOkButton->click();
    });
    m_agent = std::make_unique<AgentWindow>();
    // Both timers are stopped so that no tick runs between the steps a slot drives by hand;
    // openingWhileOfflineOnlyNotifies counts on them being stopped to see them started again.
    m_agent->watchdogTimer->stop();
    m_agent->countdownTimer->stop();
    m_agent->settingsFile = agentDirectory() + QStringLiteral("sysfile.ini");
    m_agent->settings().serverAddress = QStringLiteral("http://127.0.0.1:9/oa/");
    m_agent->settings().userNo = QStringLiteral("lisi");
    m_agent->settings().password = QStringLiteral("lisi123");
    m_agent->settings().autoRun = true;
    // The saved user number, password and autorun flag give the exit question something to clear,
    // and statusSwitchesSaveEveryKey something to keep.
    QVERIFY(saveSettings(m_agent->settingsFile, m_agent->settings()));
}

void TestAgentWindow::cleanup()
{
    // The window goes first, while the hook, work area and directory it was built with still
    // exist; the directory is removed last.
    m_agent.reset();
    NoticeBox::setShownHook({});
    WorkArea::setOverride(std::nullopt);
    setAgentDirectoryForTesting({});
    m_dir.reset();
}

QString TestAgentWindow::errorLog() const
{
    QFile file(agentDirectory() + QStringLiteral("Errors.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Decoded as GBK so the Chinese lines the slots count compare equal as QStrings.
    return QStringDecoder("GBK").decode(file.readAll());
}

void TestAgentWindow::watchdogRestartsAtTheLimit_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<int>("minutesSinceRestart"); // -1: this copy was not restarted
    QTest::addColumn<bool>("held");
    // With a 50 MB limit, the rows use 52428800 bytes at the limit and 52418314 just below it,
    // from 49.99 × 1048576 cut to an integer.
    const double limit = MemoryWatchdog::LimitMB; // 50 MB, more in the sanitizer build
    const qint64 atLimit = qint64(limit * 1024 * 1024);
    QTest::newRow("just below the limit") << qint64((limit - 0.01) * 1024 * 1024) << false << -1 << false;
    QTest::newRow("at the limit") << atLimit << true << -1 << false;
    // One minute after a restart holds it, five minutes lets it happen, so the hold ends by the
    // five-minute mark.
    QTest::newRow("at the limit a minute after a restart") << atLimit << false << 1 << true;
    QTest::newRow("at the limit 5 minutes after a restart") << atLimit << true << 5 << false;
}

void TestAgentWindow::watchdogRestartsAtTheLimit()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, restart);
    QFETCH(int, minutesSinceRestart);
    QFETCH(bool, held);
    // The previous restart is placed that many minutes back; for example, 5 gives a time 300
    // seconds before now.
    if (minutesSinceRestart >= 0)
        m_agent->watchdog.setPreviousRestart(QDateTime::currentSecsSinceEpoch() - minutesSinceRestart * 60);
    QList<Shell::Request> started;
    // Collects each shell request, so a restart shows up as one Start request in started.
    Shell::setObserver([&started](const Shell::Request &request) {
        started << request;
        return true;
    });
    WorkingSet::setOverride(bytes);
    m_agent->checkMemoryAndServer();
    // Held: logged once, not at every reading.
    if (held)
        m_agent->checkMemoryAndServer();
    // Both overrides are cleared before any check, since a failing QCOMPARE returns from the slot
    // and would leave them set for later slots.
    WorkingSet::setOverride(std::nullopt);
    Shell::setObserver({});
    // The over-limit line appears once, whether the restart goes ahead or is held; the hold line
    // appears only when held, even across two checks.
    QCOMPARE(errorLog().count(QStringLiteral("内存占用过大！")), restart || held ? 1 : 0);
    QCOMPARE(errorLog().count(QStringLiteral("距上次重启不足5分钟，暂不重启")), held ? 1 : 0);
    QCOMPARE(started.size(), restart ? 1 : 0);
    // The fresh copy learns when this restart was.
    QCOMPARE(qEnvironmentVariableIsSet(MemoryWatchdog::RestartedAtVariable), restart);
    // Unset so that the next row does not begin as a copy that was already restarted.
    qunsetenv(MemoryWatchdog::RestartedAtVariable);
    if (restart) {
        // Formatted with 'f' and 2 decimals, so a 50 MB limit reads as 50.00.
        QVERIFY(errorLog().contains(
            QStringLiteral("内存占用过大！%1 MB").arg(MemoryWatchdog::LimitMB, 0, 'f', 2)));
        // The fresh copy starts without arguments, so without the start-up delay.
        QCOMPARE(started[0].kind, Shell::Request::Start);
        QCOMPARE(started[0].target, m_agent->agentProgram());
        QVERIFY(started[0].arguments.isEmpty());
    }
    if (restart) {
        // After a restart the watchdog timer stays stopped.
        QVERIFY(!m_agent->watchdogTimer->isActive());
    } else {
        // The next tick is timed from the online test's answer, which comes from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(m_agent->watchdogTimer->isActive(), 10000);
    }
}

void TestAgentWindow::exitQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes clears the account") << int(AppMessageBox::IdYes);
    QTest::newRow("no keeps it") << int(AppMessageBox::IdNo);
    QTest::newRow("cancel stays") << int(AppMessageBox::IdCancel);
}

void TestAgentWindow::exitQuestion()
{
    QFETCH(int, answer);
    // Written first so the Yes row can show that the login entry is removed and the other rows
    // that it stays.
    QVERIFY(writeLoginEntry(QStringLiteral("http://127.0.0.1:9/oa/oalogin.jsp?userid=10026")));
    // Started and shown so the Cancel row can see both survive.
    m_agent->pollTimer->start();
    m_agent->show();
    // Set before exitAgent, whose question takes this answer.
    AppMessageBox::setNextAnswer(answer);
    m_agent->exitAgent();

    const QList<AppMessageBox::Record> boxes = AppMessageBox::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("确定要退出Pellaro吗？\r是否清除你当前的登录帐号信息？"));
    QCOMPARE(boxes[0].caption, QStringLiteral("提示"));
    // MbDefButton2 makes the second button, No, the default.
    QCOMPARE(boxes[0].flags, unsigned(AppMessageBox::MbYesNoCancel | AppMessageBox::MbIconQuestion
                                      | AppMessageBox::MbDefButton2));

    // Read back from the file rather than from settings(), to see what was actually saved.
    const IniFile ini(m_agent->settingsFile);
    const bool yes = answer == AppMessageBox::IdYes;
    // Yes empties userno and psw and sets autorun to 0, but keeps the server address stored under
    // ServierAdd.
    QCOMPARE(ini.readString("system", "userno"), yes ? QByteArray() : QByteArray("lisi"));
    QCOMPARE(ini.readString("system", "psw").isEmpty(), yes);
    QCOMPARE(ini.readString("system", "autorun"), yes ? QByteArray("0") : QByteArray("1"));
    QCOMPARE(ini.readString("system", "ServierAdd"), QByteArray("http://127.0.0.1:9/oa/"));
    QCOMPARE(QFile::exists(loginEntryPath()), !yes);
    // Cancel leaves the agent as it was; Yes and No stop its timers and close it.
    const bool cancel = answer == AppMessageBox::IdCancel;
    QCOMPARE(m_agent->pollTimer->isActive(), cancel);
    QCOMPARE(m_agent->isVisible(), cancel);
}

void TestAgentWindow::statusSwitchesSaveEveryKey_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("autoRunItem autorun") << "autoRunItem" << QByteArray("autorun");
    QTest::newRow("noPopupItem slight") << "noPopupItem" << QByteArray("slight");
    QTest::newRow("noSoundItem nosound") << "noSoundItem" << QByteArray("nosound");
    QTest::newRow("showErrorsItem Errmsg") << "showErrorsItem" << QByteArray("Errmsg");
}

void TestAgentWindow::statusSwitchesSaveEveryKey()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, key);
    {
        IniFile ini(m_agent->settingsFile);
        // funs gets eleven digits by hand; after the switch it reads 11, which shows that the
        // switch rewrites the keys from the agent's settings and not only its own key.
        ini.writeString("system", "funs", "11111111111");
        QVERIFY(ini.save());
    }
    // The key's value in the file before the switch; the action's check mark must match it once
    // showStatusChecks has run.
    const QByteArray before = IniFile(m_agent->settingsFile).readString("system", key);
    // Found by object name, so each row's item must equal the action's objectName.
    QAction *action = m_agent->findChild<QAction *>(item);
    QVERIFY(action);
    m_agent->showStatusChecks();
    QCOMPARE(action->isChecked(), before == "1");
    // Triggering flips both the saved value and the mark: 1 becomes 0, and anything else becomes
    // 1.
    action->trigger();
    const IniFile ini(m_agent->settingsFile);
    QCOMPARE(ini.readString("system", key), before == "1" ? QByteArray("0") : QByteArray("1"));
    QCOMPARE(action->isChecked(), before != "1");
    QCOMPARE(ini.readString("system", "funs"), QByteArray("11"));
    QCOMPARE(ini.readString("system", "userno"), QByteArray("lisi"));
}

void TestAgentWindow::quietModeOffParksTheWindow()
{
    m_agent->settings().noPopup = true;
    // Gives the motion the 1024 by 738 work area set in init.
    m_agent->refreshWorkArea();
    m_agent->motion.setPlace(MessageWindowMotion::Place::Shown);
    m_agent->show();
    // The window starts Shown with quiet mode on; switching it off must park it.
    m_agent->toggleNoPopup();
    QVERIFY(!m_agent->settings().noPopup);
    // Parked is hidden: a window manager keeps no window out of view.
    QCOMPARE(m_agent->motion.place(), MessageWindowMotion::Place::Parked);
    QVERIFY(!m_agent->isVisible());
    // Switching quiet mode on leaves the window where it is.
    m_agent->motion.setPlace(MessageWindowMotion::Place::Shown);
    m_agent->show();
    m_agent->toggleNoPopup();
    QCOMPARE(m_agent->motion.place(), MessageWindowMotion::Place::Shown);
    QVERIFY(m_agent->isVisible());
}

void TestAgentWindow::closeButtonAsksTheExitQuestion()
{
    // The title bar's close button and Alt+F4 reach the window as the window system's close.
    m_agent->motion.setPlace(MessageWindowMotion::Place::Shown);
    m_agent->show();
    // Waits until the window is exposed, so the close reaches a window the platform shows.
    QVERIFY(QTest::qWaitForWindowExposed(m_agent.get()));
    m_agent->pollTimer->start();
    AppMessageBox::setNextAnswer(AppMessageBox::IdCancel);
    // Delivered as the window system delivers it (sendEvent would mark it as the program's).
    QCloseEvent close;
    // Marked spontaneous so the window treats it as the window system's close.
    QSpontaneKeyEvent::setSpontaneous(&close);
    // QObject::event is public while QWidget::event is protected, hence the cast; the call
    // delivers the event at once.
    static_cast<QObject *>(m_agent.get())->event(&close);
    // Not accepted means the close was refused, so the window stays.
    QVERIFY(!close.isAccepted());
    const QList<AppMessageBox::Record> boxes = AppMessageBox::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("确定要退出Pellaro吗？\r是否清除你当前的登录帐号信息？"));
    // Cancel: nothing changed; the window is still the one in view.
    QVERIFY(m_agent->isVisible());
    QVERIFY(m_agent->pollTimer->isActive());
    QVERIFY(m_agent->motion.inView());
}

void TestAgentWindow::minimizingPutsTheWindowAway()
{
    m_agent->motion.setPlace(MessageWindowMotion::Place::Shown);
    m_agent->show();
    m_agent->setWindowState(Qt::WindowMinimized);
    // QTRY_COMPARE, since the minimized state reaches the window through the event loop.
    QTRY_COMPARE(m_agent->motion.place(), MessageWindowMotion::Place::Parked);
    QVERIFY(!m_agent->isVisible());
}

void TestAgentWindow::longTipIsCutAndLoggedOncePerTip()
{
    m_agent->online = true;
    m_agent->messageCount = 3;
    m_agent->userName = QStringLiteral("市场营销部华东区域销售业务主管");
    // Online with 3 messages and a long user name gives a tip too long for the tray, which is cut
    // and logged.
    m_agent->refreshStatus();
    // A new memory reading alone does not make it a new tip.
    WorkingSet::setOverride(qint64(41.3 * 1024 * 1024));
    // check(0) changes the memory reading the window holds, without changing what the tip says.
    m_agent->watchdog.check(0);
    WorkingSet::setOverride(std::nullopt);
    m_agent->refreshStatus();
    QCOMPARE(errorLog().count(QStringLiteral("提示字符串过长，系统将自动截取！当前您有3条新消息！")), 1);
    // The stored tip is cut to 64 bytes.
    QCOMPARE(m_agent->trayTip.bytes.size(), 64);
    // The blinking moved on with each refresh.
    QCOMPARE(m_agent->blinkPhase, 0);
    m_agent->refreshStatus();
    // On the next refresh the new-messages picture shows.
    QCOMPARE(m_agent->trayPicture, StatusPicture::NewMessages);
    // A tip that says something new is logged again.
    m_agent->messageCount = 4;
    m_agent->refreshStatus();
    QCOMPARE(errorLog().count(QStringLiteral("提示字符串过长，系统将自动截取！当前您有4条新消息！")), 1);
}

void TestAgentWindow::openingWhileOfflineOnlyNotifies()
{
    m_agent->online = false;
    m_agent->settings().showErrors = true;
    m_agent->refreshWorkArea();
    // This timer is stopped here and the other two in init, so finding all three active shows that
    // opening started them again.
    m_agent->pollTimer->stop();
    m_agent->openMessageWindow(nullptr);
    QCOMPARE(m_notices, QStringList{QStringLiteral("当前OA登录地址不通畅！无法访问！")});
    // The window stays parked, hidden.
    QCOMPARE(m_agent->motion.place(), MessageWindowMotion::Place::Parked);
    QVERIFY(!m_agent->isVisible());
    QVERIFY(m_agent->pollTimer->isActive());
    QVERIFY(m_agent->watchdogTimer->isActive());
    QVERIFY(m_agent->countdownTimer->isActive());
}

void TestAgentWindow::samplesFoldIntoTheAverage()
{
    DeskCopyData message;
    // Size 5 takes the terminating zero along with 1.00; the first sample sets the average to 1.0.
    message.data = QByteArray("1.00", 5);
    m_agent->answerCopyData(message);
    QCOMPARE(m_agent->speed.sampleCount, 1);
    QCOMPARE(m_agent->speed.speedAverage, 1.0);
    // 28 bytes carry text past the zero, and only 2.00 before it is read.
    message.data = QByteArray("2.00\0garbage after the zero", 28);
    m_agent->answerCopyData(message);
    QCOMPARE(m_agent->speed.sampleCount, 2);
    // After 1.0 and 2.0 the average is 1.4, not the plain mean 1.5.
    QVERIFY(qFuzzyCompare(m_agent->speed.speedAverage, 1.4));
    // Not a number: logged as the conversion error it is; the average stays.
    message.data = QByteArray("1,5x", 5);
    m_agent->answerCopyData(message);
    QCOMPARE(m_agent->speed.sampleCount, 2);
    QVERIFY(errorLog().contains(QStringLiteral("系统未获异常：EConvertError:'1,5x' is not a valid floating point value")));
}

void TestAgentWindow::everySixthExceptionWarns()
{
    ExceptionHandler &handler = ExceptionHandler::instance();
    // The handler is one instance shared by every slot, so its count is reset here and its warn
    // callback restored below, before the captured warnings goes out of scope.
    handler.errorCount = 0;
    int warnings = 0;
    const ExceptionHandler::Warn previous = handler.warn;
    handler.warn = [&warnings](const QString &text) {
        QCOMPARE(text, QStringLiteral("Pellaro检测到当前WEB应用系统访问不稳定！请及时检查。"));
        ++warnings;
    };
    // Eleven faults give one warning: with a warning at each sixth fault, the 6th warns and the
    // 12th is never reached.
    for (int i = 1; i <= 11; ++i)
        guardedCall([] { throw AppError(QStringLiteral("EOleException"), QStringLiteral("fault")); });
    // A silent abort leaves no trace.
    guardedCall([] { throw SilentAbort(); });
    handler.warn = previous;
    QCOMPARE(warnings, 1);
    // Each of the eleven faults is logged once, and the silent abort adds no line.
    QCOMPARE(errorLog().count(QStringLiteral("系统未获异常：EOleException:fault")), 11);
}


void TestAgentWindow::userLabelShowsTheWholeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize"); // 0: the window's own font
    QTest::newRow("demo user") << QStringLiteral("演示用户") << 0;
    QTest::newRow("no user") << QString() << 0;
    QTest::newRow("15 characters") << QStringLiteral("赵云子龙常山真定人氏字子龙将") << 0;
    QTest::newRow("30 characters") << QStringLiteral("赵云子龙常山真定人氏字子龙将赵云子龙常山真定人氏字子龙将军") << 0;
    QTest::newRow("demo user, large font") << QStringLiteral("演示用户") << 20;
    QTest::newRow("15 characters, large font") << QStringLiteral("赵云子龙常山真定人氏字子龙将") << 20;
}

// The name is never cut: beside the countdown while it fits, else on a row of its own
// (wrapped where it must) that the page above makes room for; the window keeps its size.
void TestAgentWindow::userLabelShowsTheWholeName()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    // A positive size gives the window a larger font, which the label takes from it, so the name
    // needs more room.
    if (pixelSize > 0) {
        QFont font = m_agent->font();
        font.setPixelSize(pixelSize);
        m_agent->setFont(font);
    }
    m_agent->userName = name;
    m_agent->updateUserLabel();

    const QLabel *label = m_agent->userLabel;
    const QRect inBar = label->geometry();
    const QRect bar = m_agent->bottomBar->geometry();
    // The window stays ClientWidth by ClientHeight whatever the name.
    QCOMPARE(m_agent->size(), QSize(AgentWindow::ClientWidth, AgentWindow::ClientHeight));
    // The label's geometry is relative to the bottom bar, so it must lie within a rectangle of the
    // bar's size placed at the origin.
    QVERIFY2(QRect(QPoint(0, 0), bar.size()).contains(inBar), qPrintable(name));
    // QRect's bottom is its last row, height minus 1, so the bar ends on the window's last row.
    QCOMPARE(bar.bottom(), AgentWindow::ClientHeight - 1);
    // The browser's page ends right above the bar; adding 1 turns its last row into the bar's
    // first.
    QCOMPARE(m_agent->messageBrowser->widget()->geometry().bottom() + 1, bar.top());
    QVERIFY(inBar.width() >= 102);
    const QString shown = label->text().trimmed();
    // A wrapped label must be tall enough for its text at its width; an unwrapped one must fit its
    // width on a single line.
    if (label->wordWrap())
        QVERIFY2(label->heightForWidth(inBar.width()) <= inBar.height(), qPrintable(name));
    else
        QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= inBar.width(), qPrintable(name));
    // The label never covers the countdown or the menu label.
    QVERIFY(!inBar.intersects(m_agent->countdownLabel->geometry()));
    QVERIFY(!inBar.intersects(m_agent->menuLabel->geometry()));
}

QTEST_MAIN(TestAgentWindow)
#include "tst_agent_window.moc"
