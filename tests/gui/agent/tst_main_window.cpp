// TFrm_mivomain on the offscreen platform. Boxes are answered through the message-box
// seam, notices through their hook; files live in a temporary agent directory.
#include "agent_directory.h"
#include "app_message_box.h"
#include "desk_handle.h"
#include "exception_handler.h"
#include "ini_file.h"
#include "login_entry.h"
#include "main_window.h"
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

#include <memory>

// Each slot gets a new TFrm_mivomain over a new temporary agent directory from init, and cleanup
// removes the hook, work-area override and directory that init installed, so no slot sees state
// left behind by another.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statusSwitchesSaveEveryKey_data();
    void statusSwitchesSaveEveryKey();
    void quietModeOffParksTheWindow();
    void longTipIsCutAndLoggedOncePerTip();
    void openingWhileOfflineOnlyNotifies();
    void samplesFoldIntoTheAverage();
    void everySixthExceptionWarns();
    // Last: a restart and an answered exit question end the program's event loops for good.
    void watchdogRestartsAtTheLimit_data();
    void watchdogRestartsAtTheLimit();
    void exitQuestion_data();
    void exitQuestion();

private:
    QString errorLog() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // Rebuilt by init for every slot.
    std::unique_ptr<TFrm_mivomain> m_agent;
    QStringList m_notices;
};

void TestMainWindow::initTestCase()
{
    AppMessageBox::setHeadless(true);
}

void TestMainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before the window is built, since SettingsFile below and errorLog both derive from
    // agentDirectory().
    setAgentDirectoryForTesting(m_dir->path());
    // The login entry goes below the data home; keep it in the test's directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path() + QStringLiteral("/data")));
    WorkArea::setOverride(QRect(0, 0, 1024, 738));
    AppMessageBox::clearShownBoxes();
    m_notices.clear();
    // Records the text of each Tfrm_Hint shown and clicks its BitBtn3 at once, so no notice waits
    // for a user.
    Tfrm_Hint::setShownHook([this](Tfrm_Hint &box) {
        m_notices << box.StaticText1->text();
        box.BitBtn3->click();
    });
    m_agent = std::make_unique<TFrm_mivomain>();
    // Timer3 and Timer4 are stopped so no tick runs between steps driven by hand;
    // openingWhileOfflineOnlyNotifies counts on this to see them started again.
    m_agent->Timer3->stop();
    m_agent->Timer4->stop();
    m_agent->SettingsFile = agentDirectory() + QStringLiteral("sysfile.ini");
    m_agent->Settings.serverAddress = QStringLiteral("http://127.0.0.1:9/oa/");
    m_agent->Settings.userNo = QStringLiteral("lisi");
    m_agent->Settings.password = QStringLiteral("lisi123");
    m_agent->Settings.autoRun = true;
    // The saved user number, password and autorun flag are what the exit question may clear.
    QVERIFY(saveSettings(m_agent->SettingsFile, m_agent->Settings));
}

void TestMainWindow::cleanup()
{
    // The window goes first, while its hook, work area and directory still exist.
    m_agent.reset();
    Tfrm_Hint::setShownHook({});
    WorkArea::setOverride(std::nullopt);
    setAgentDirectoryForTesting({});
    m_dir.reset();
}

QString TestMainWindow::errorLog() const
{
    QFile file(agentDirectory() + QStringLiteral("Errors.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Decoded as GBK so the Chinese log lines compare equal as QStrings.
    return QStringDecoder("GBK").decode(file.readAll());
}

void TestMainWindow::watchdogRestartsAtTheLimit_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("restart");
    // 49.99 MB is 52418314 bytes after the cut to an integer, and 50 MB is 52428800.
    QTest::newRow("49.99 MB") << qint64(49.99 * 1024 * 1024) << false;
    QTest::newRow("50.00 MB") << qint64(50) * 1024 * 1024 << true;
}

void TestMainWindow::watchdogRestartsAtTheLimit()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, restart);
    QList<Shell::Request> started;
    Shell::setObserver([&started](const Shell::Request &request) {
        started << request;
        return true;
    });
    WorkingSet::setOverride(bytes);
    // Timer3Timer is called directly instead of waiting for Timer3 to fire.
    m_agent->Timer3Timer();
    // Overrides are cleared before any check, since a failing QCOMPARE returns early and would
    // leave them set.
    WorkingSet::setOverride(std::nullopt);
    Shell::setObserver({});
    QCOMPARE(errorLog().count(QStringLiteral("内存占用过大！")), restart ? 1 : 0);
    QCOMPARE(started.size(), restart ? 1 : 0);
    if (restart) {
        QVERIFY(errorLog().contains(QStringLiteral("内存占用过大！50.00 MB")));
        // The fresh copy starts without arguments, so without the start-up delay.
        QCOMPARE(started[0].kind, Shell::Request::Start);
        QCOMPARE(started[0].target, m_agent->agentProgram());
        QVERIFY(started[0].arguments.isEmpty());
    }
    // Timer3 stays running unless a restart happened.
    QCOMPARE(m_agent->Timer3->isActive(), !restart);
}

void TestMainWindow::exitQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes clears the account") << int(AppMessageBox::IdYes);
    QTest::newRow("no keeps it") << int(AppMessageBox::IdNo);
    QTest::newRow("cancel stays") << int(AppMessageBox::IdCancel);
}

void TestMainWindow::exitQuestion()
{
    QFETCH(int, answer);
    // Written first so the Yes row can show the login entry removed and the other rows show it
    // kept.
    QVERIFY(writeLoginEntry(QStringLiteral("http://127.0.0.1:9/oa/oalogin.jsp?userid=10026")));
    // Started and shown so the Cancel row can see both survive.
    m_agent->Timer1->start();
    m_agent->show();
    AppMessageBox::setNextAnswer(answer);
    m_agent->N3Click();

    const QList<AppMessageBox::Record> boxes = AppMessageBox::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("确定要退出Pellaro吗？\r是否清除你当前的登录帐号信息？"));
    QCOMPARE(boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(boxes[0].flags, unsigned(AppMessageBox::MbYesNoCancel | AppMessageBox::MbIconQuestion
                                      | AppMessageBox::MbDefButton2));

    const IniFile ini(m_agent->SettingsFile);
    const bool yes = answer == AppMessageBox::IdYes;
    QCOMPARE(ini.readString("system", "userno"), yes ? QByteArray() : QByteArray("lisi"));
    QCOMPARE(ini.readString("system", "psw").isEmpty(), yes);
    // Yes empties userno and psw and sets autorun to 0, but keeps ServierAdd.
    QCOMPARE(ini.readString("system", "autorun"), yes ? QByteArray("0") : QByteArray("1"));
    QCOMPARE(ini.readString("system", "ServierAdd"), QByteArray("http://127.0.0.1:9/oa/"));
    QCOMPARE(QFile::exists(loginEntryPath()), !yes);
    // Cancel leaves the agent as it was; Yes and No stop its timers and close it.
    const bool cancel = answer == AppMessageBox::IdCancel;
    QCOMPARE(m_agent->Timer1->isActive(), cancel);
    QCOMPARE(m_agent->isVisible(), cancel);
}

void TestMainWindow::statusSwitchesSaveEveryKey_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("N21 autorun") << "N21" << QByteArray("autorun");
    QTest::newRow("N22 slight") << "N22" << QByteArray("slight");
    QTest::newRow("N8 nosound") << "N8" << QByteArray("nosound");
    QTest::newRow("N23 Errmsg") << "N23" << QByteArray("Errmsg");
}

void TestMainWindow::statusSwitchesSaveEveryKey()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, key);
    {
        IniFile ini(m_agent->SettingsFile);
        // funs gets eleven digits by hand, and after the switch it must read 11, so the switch
        // rewrites keys from Settings rather than only its own key.
        ini.writeString("system", "funs", "11111111111");
        QVERIFY(ini.save());
    }
    const QByteArray before = IniFile(m_agent->SettingsFile).readString("system", key);
    // Found by object name, so each row's item must equal the action's objectName.
    QAction *action = m_agent->findChild<QAction *>(item);
    QVERIFY(action);
    // Check marks must match the file once PopupMenu1Popup has run.
    m_agent->PopupMenu1Popup();
    QCOMPARE(action->isChecked(), before == "1");
    action->trigger();
    const IniFile ini(m_agent->SettingsFile);
    QCOMPARE(ini.readString("system", key), before == "1" ? QByteArray("0") : QByteArray("1"));
    QCOMPARE(action->isChecked(), before != "1");
    QCOMPARE(ini.readString("system", "funs"), QByteArray("11"));
    QCOMPARE(ini.readString("system", "userno"), QByteArray("lisi"));
}

void TestMainWindow::quietModeOffParksTheWindow()
{
    m_agent->Settings.noPopup = true;
    m_agent->GetWorkArea();
    // Puts the window at x 772, y 543.
    m_agent->move(1024 - 250 - 2, 738 - 195);
    m_agent->N22Click();
    QVERIFY(!m_agent->Settings.noPopup);
    // With quiet mode switched off, the window sits at x 1044, 20 pixels right of the work area's
    // edge.
    QCOMPARE(m_agent->x(), 1024 + 20);
    // Switching quiet mode on leaves the window where it is.
    m_agent->move(1024 - 250 - 2, 738 - 195);
    m_agent->N22Click();
    // With quiet mode switched on, x stays at 772.
    QCOMPARE(m_agent->x(), 1024 - 252);
}

void TestMainWindow::longTipIsCutAndLoggedOncePerTip()
{
    m_agent->Online = true;
    m_agent->MessageCount = 3;
    m_agent->UserName = QStringLiteral("市场营销部华东区域销售业务主管");
    m_agent->RefreshStatus();
    // A new memory reading alone does not make it a new tip.
    WorkingSet::setOverride(qint64(41.3 * 1024 * 1024));
    // Changes the memory reading without changing what the tip says.
    m_agent->Watchdog.check();
    WorkingSet::setOverride(std::nullopt);
    m_agent->RefreshStatus();
    QCOMPARE(errorLog().count(QStringLiteral("提示字符串过长，系统将自动截取！当前您有3条新消息！")), 1);
    QCOMPARE(m_agent->TrayTipData.bytes.size(), 64);
    // The blinking moved on with each refresh.
    QCOMPARE(m_agent->BlinkPhase, 0);
    m_agent->RefreshStatus();
    QCOMPARE(m_agent->TrayPicture, StatusPicture::NewMessages);
    // A tip that says something new is logged again.
    m_agent->MessageCount = 4;
    m_agent->RefreshStatus();
    QCOMPARE(errorLog().count(QStringLiteral("提示字符串过长，系统将自动截取！当前您有4条新消息！")), 1);
}

void TestMainWindow::openingWhileOfflineOnlyNotifies()
{
    m_agent->Online = false;
    m_agent->Settings.showErrors = true;
    m_agent->GetWorkArea();
    // x 1044 is right of the 1024-wide work area, where the window is parked.
    m_agent->move(1024 + 20, 100);
    // Stopped here, with Timer3 and Timer4 stopped in init, so finding all three active shows they
    // were started again.
    m_agent->Timer1->stop();
    m_agent->N4Click(nullptr);
    QCOMPARE(m_notices, QStringList{QStringLiteral("当前OA登录地址不通畅！无法访问！")});
    // The window stays parked to the right of the work area.
    QVERIFY(m_agent->x() > 1024);
    QVERIFY(m_agent->Timer1->isActive());
    QVERIFY(m_agent->Timer3->isActive());
    QVERIFY(m_agent->Timer4->isActive());
}

void TestMainWindow::samplesFoldIntoTheAverage()
{
    DeskCopyData message;
    // Size 5 includes the terminating zero, and the first sample sets the average to 1.0.
    message.data = QByteArray("1.00", 5);
    m_agent->CopyDataReceived(message);
    QCOMPARE(m_agent->Speed.SampleCount, 1);
    QCOMPARE(m_agent->Speed.SpeedAverage, 1.0);
    // 28 bytes carry text past the zero, and only 2.00 is read; after 1.0 and 2.0 the expected
    // average is 1.4, not 1.5.
    message.data = QByteArray("2.00\0garbage after the zero", 28);
    m_agent->CopyDataReceived(message);
    QCOMPARE(m_agent->Speed.SampleCount, 2);
    QVERIFY(qFuzzyCompare(m_agent->Speed.SpeedAverage, 1.4));
    // Not a number: logged as the conversion error it is; the average stays.
    message.data = QByteArray("1,5x", 5);
    m_agent->CopyDataReceived(message);
    QCOMPARE(m_agent->Speed.SampleCount, 2);
    QVERIFY(errorLog().contains(QStringLiteral("系统未获异常：EConvertError:'1,5x' is not a valid floating point value")));
}

void TestMainWindow::everySixthExceptionWarns()
{
    TEhandler &handler = TEhandler::instance();
    // The handler instance is shared by every slot, so its count is reset and warn restored before
    // warnings goes out of scope.
    handler.ErrorCount = 0;
    int warnings = 0;
    const TEhandler::Warn previous = handler.warn;
    handler.warn = [&warnings](const QString &text) {
        QCOMPARE(text, QStringLiteral("Pellaro检测到当前WEB应用系统访问不稳定！请及时检查。"));
        ++warnings;
    };
    // Eleven faults give one warning: with a warning at each sixth fault, the 12th is never
    // reached.
    for (int i = 1; i <= 11; ++i)
        guardedCall([] { throw AppError(QStringLiteral("EOleException"), QStringLiteral("fault")); });
    // A silent abort leaves no trace.
    guardedCall([] { throw SilentAbort(); });
    handler.warn = previous;
    QCOMPARE(warnings, 1);
    QCOMPARE(errorLog().count(QStringLiteral("系统未获异常：EOleException:fault")), 11);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
