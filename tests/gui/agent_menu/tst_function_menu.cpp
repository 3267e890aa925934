// The agent's pop-up menu on the offscreen platform: the items a function list gives and
// where they go, the enabling by the online state, the login guard, and what each
// command starts or says when its program is missing. Starts and opened addresses are
// caught by the shell's observer, boxes by the message-box seam, notices by their hook.
#include "agent_directory.h"
#include "app_message_box.h"
#include "application_title.h"
#include "desk_bus.h"
#include "desk_window.h"
#include "function_menu.h"
#include "agent_window.h"
#include "notice_box.h"
#include "shell_services.h"
#include "window_frame.h"
#include "work_area.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A function list in the file's own form: GBK, CR LF.
QByteArray listFile(const QByteArray &menu, const QList<std::tuple<int, QString, int, int>> &functions)
{
    // The [menu] section holds the tool switches passed in. [mivomin] lists one funN=FN line per
    // function, and all the FN sections follow after it.
    QString text = QStringLiteral("[menu]\r\n") + QString::fromLatin1(menu) + QStringLiteral("\r\n[mivomin]\r\n");
    QString sections;
    for (const auto &[slot, caption, position, valid] : functions) {
        // For slot 2 this adds "fun2=F2" and a section "[F2]" with the caption, position, path
        // page2.jsp and valid value. %1 appears twice and arg fills both.
        text += QStringLiteral("fun%1=F%1\r\n").arg(slot);
        sections += QStringLiteral("[F%1]\r\ncaption=%2\r\nposition=%3\r\npath=page%1.jsp\r\nvalid=%4\r\n")
                        .arg(slot)
                        .arg(caption)
                        .arg(position)
                        .arg(valid);
    }
    // The text is encoded to GBK as the real file is, so the loader's decoding of the Chinese
    // captions is exercised too.
    return QStringEncoder("GBK").encode(text + sections);
}

QString nameOf(const QAction *action)
{
    // A submenu's entry is named by its menu's object name, which is how moreMenu and statusMenu
    // appear in the expected lists.
    if (QMenu *menu = action->menu())
        return menu->objectName();
    return action->objectName();
}

// The names of the items a menu shows, in order; function items with their captions.
QString shownItems(const QMenu *menu)
{
    QStringList names;
    for (const QAction *action : menu->actions()) {
        // Hidden items are skipped, so the expected strings list exactly what the user would see,
        // separators included.
        if (!action->isVisible())
            continue;
        const QString name = nameOf(action);
        // A or B followed by digits marks a function item: B for items placed in the menu itself,
        // A for items under the submenu, as the expected rows show.
        const bool function = QRegularExpression(QStringLiteral("^[AB]\\d+$")).match(name).hasMatch();
        names << (function ? name + QLatin1Char(':') + FunctionMenu::captionOf(action) : name);
    }
    return names.join(QLatin1Char(' '));
}

} // namespace

class TestFunctionMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsTheMenuFromTheList_data();
    void buildsTheMenuFromTheList();
    void rebuildReplacesTheSubmenu();
    void missingListHidesTheToolItems();
    void functionItemsFollowTheOnlineState();
    void commandsStartTheirPrograms_data();
    void commandsStartTheirPrograms();
    void missingProgramsAreReported_data();
    void missingProgramsAreReported();
    void openViewerComesForward();
    void loginGuardStopsWhileUnreachable_data();
    void loginGuardStopsWhileUnreachable();
    void loginGuardStopsWithoutUser();
    void userIdThatIsNoNumberIsLoggedAndOpensNothing_data();
    void userIdThatIsNoNumberIsLoggedAndOpensNothing();
    void dialogsOpenAtTheScreenCorner_data();
    void dialogsOpenAtTheScreenCorner();

private:
    void writeList(const QByteArray &bytes);
    void makeProgram(const QString &name);
    QString errorLog() const;
    QAction *action(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AgentWindow> m_agent;
    QList<Shell::Request> m_requests;
    QList<QString> m_notices;
    QList<QPoint> m_noticePlaces;
    QList<QSize> m_noticeFrames;
};

void TestFunctionMenu::initTestCase()
{
    ApplicationTitle::set(QStringLiteral("Pellaro"));
    AppMessageBox::setHeadless(true);
}

void TestFunctionMenu::init()
{
    // A fresh temporary directory per test serves as the agent directory, so the lists, programs
    // and error log of one test never reach the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    setAgentDirectoryForTesting(m_dir->path());
    WorkArea::setOverride(QRect(0, 0, 1024, 738));
    m_requests.clear();
    // Every start or open request is recorded instead of being carried out, and returning true
    // reports it as done.
    Shell::setObserver([this](const Shell::Request &request) {
        m_requests << request;
        return true;
    });
    AppMessageBox::clearShownBoxes();
    m_notices.clear();
    m_noticePlaces.clear();
    m_noticeFrames.clear();
    // Each notice is recorded with its text, place and whole frame size, then answered at once
    // with OK, so no test blocks on one.
    NoticeBox::setShownHook([this](NoticeBox &box) {
        m_notices << box.textLabel->text();
        m_noticePlaces << box.pos();
        m_noticeFrames << WindowFrame::size(&box);
        box.singleOkButton->click();
    });

    // The window is built after the directory, work area and hooks are in place, so anything it
    // does on construction already goes to them.
    m_agent = std::make_unique<AgentWindow>();
    // The tests set the login state themselves: the watchdog's reachability test and the
    // poll stay off.
    m_agent->watchdogTimer->stop();
    // This timer is stopped for the same reason. The poll timer is left alone and started only
    // where a test checks it.
    m_agent->countdownTimer->stop();
    m_agent->functionListFile = agentDirectory() + QStringLiteral("sysclient.ini");
    m_agent->settings().serverAddress = QStringLiteral("http://127.0.0.1:9/oa/");
    m_agent->settings().password = QStringLiteral("demo");
    // Starting online with user 25 lets commands pass the login guard unless a test changes these
    // fields.
    m_agent->online = true;
    m_agent->userId = QStringLiteral("25");
    m_agent->userName = QStringLiteral("演示用户");
}

void TestFunctionMenu::cleanup()
{
    // The window is destroyed before the hooks and the directory it uses are taken away.
    m_agent.reset();
    Shell::setObserver({});
    NoticeBox::setShownHook({});
    WorkArea::setOverride(std::nullopt);
    setAgentDirectoryForTesting({});
    m_dir.reset();
}

void TestFunctionMenu::writeList(const QByteArray &bytes)
{
    QFile file(m_agent->functionListFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void TestFunctionMenu::makeProgram(const QString &name)
{
    QFile file(agentDirectory() + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A script that only exits is enough, since commands look for the file in the agent directory
    // and the observer catches the start.
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // The owner execute bit is added on top of the permissions the file was created with.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QString TestFunctionMenu::errorLog() const
{
    QFile file(agentDirectory() + QStringLiteral("Errors.txt"));
    // With no log file the result is empty, so a contains() check fails and prints the empty log.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QStringDecoder("GBK").decode(file.readAll());
}

QAction *TestFunctionMenu::action(const QString &name) const
{
    // findChildren searches all descendants, so submenu items such as A2 and A12 are found too. A
    // name that matches nothing gives nullptr.
    for (QAction *a : m_agent->trayMenu->findChildren<QAction *>())
        if (nameOf(a) == name)
            return a;
    return nullptr;
}

using Slots = QList<std::tuple<int, QString, int, int>>;

void TestFunctionMenu::buildsTheMenuFromTheList_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("submenu");

    const QByteArray tools = "FunToHTML=1\r\nFunSch=1\r\nFunDefine=1\r\n";
    // Slots 2 and 5 have position 0 and go into the menu as B items. Slot 3, with position 1, goes
    // under the submenu as A3.
    QTest::newRow("slots 2 and 5 in the menu, slot 3 below 更多功能")
        << listFile(tools, Slots{{2, "收件箱", 0, 1}, {3, "通讯录", 1, 1}, {5, "新邮件", 0, 1}})
        << "browserLoginItem directLoginItem messagesItem functionItemsSeparator B2:收件箱 B5:新邮件 moreMenu toolSeparator documentToolItem scheduleItem settingsSeparator accountItem customizeItem statusMenu exitSeparator aboutItem exitItem"
        << "A3:通讯录";
    // Without a submenu item both moreMenu and settingsSeparator are hidden. In every row
    // settingsSeparator is shown exactly when moreMenu is.
    QTest::newRow("no submenu item: 更多功能 and the separator above 精灵设置 hidden")
        << listFile(tools, Slots{{1, "通知公告", 0, 1}, {4, "文档中心", 0, 1}})
        << "browserLoginItem directLoginItem messagesItem functionItemsSeparator B1:通知公告 B4:文档中心 toolSeparator documentToolItem scheduleItem accountItem customizeItem statusMenu exitSeparator aboutItem exitItem" << "";
    // FunToHTML shows documentToolItem, FunSch shows scheduleItem and FunDefine shows
    // customizeItem. toolSeparator stays while at least one tool item is shown.
    QTest::newRow("FunToHTML 1, FunSch 0")
        << listFile("FunToHTML=1\r\nFunSch=0\r\nFunDefine=0\r\n", Slots{{1, "通知公告", 0, 1}})
        << "browserLoginItem directLoginItem messagesItem functionItemsSeparator B1:通知公告 toolSeparator documentToolItem accountItem statusMenu exitSeparator aboutItem exitItem" << "";
    // Slots 2 and 6 with valid 0 appear nowhere, while slot 7 goes to the submenu and slot 9 to
    // the menu. Only FunSch is on, so scheduleItem is the sole tool item.
    QTest::newRow("valid 0 hides a function everywhere")
        << listFile("FunSch=1\r\n",
                    Slots{{2, "收件箱", 0, 0}, {6, "论坛", 1, 0}, {7, "站内信", 1, 1}, {9, "搜索", 0, 1}})
        << "browserLoginItem directLoginItem messagesItem functionItemsSeparator B9:搜索 moreMenu toolSeparator scheduleItem settingsSeparator accountItem statusMenu exitSeparator aboutItem exitItem" << "A7:站内信";
    // Positions 7 and -1 both mean the submenu, which lists slot 11 before 25 although the file
    // names 25 first. Valid 5 counts as valid. With no tool switches, toolSeparator is gone.
    QTest::newRow("submenu in slot order, placement by any non-zero position")
        << listFile("", Slots{{25, "末位", 7, 1}, {11, "十一", -1, 1}, {12, "R&D", 0, 5}})
        << "browserLoginItem directLoginItem messagesItem functionItemsSeparator B12:R&D moreMenu settingsSeparator accountItem statusMenu exitSeparator aboutItem exitItem" << "A11:十一 A25:末位";
}

void TestFunctionMenu::buildsTheMenuFromTheList()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, menu);
    QFETCH(QString, submenu);
    writeList(list);
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    QCOMPARE(shownItems(m_agent->trayMenu), menu);
    QCOMPARE(shownItems(m_agent->functionMenu->moreMenu), submenu);
    // Each function item starts its own slot's viewer.
    for (QAction *item : m_agent->functionMenu->functionItems)
        QCOMPARE(FunctionMenu::slotOf(item), item->objectName().mid(1).toInt());
}

void TestFunctionMenu::rebuildReplacesTheSubmenu()
{
    writeList(listFile("", Slots{{3, "通讯录", 1, 1}, {4, "搜索", 1, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    QCOMPARE(shownItems(m_agent->functionMenu->moreMenu), QStringLiteral("A3:通讯录 A4:搜索"));

    // The second list moves slot 4 into the menu and adds slot 8 to the submenu. The submenu from
    // the first build must be emptied, not added to.
    writeList(listFile("", Slots{{4, "搜索", 0, 1}, {8, "论坛", 2, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    QCOMPARE(shownItems(m_agent->functionMenu->moreMenu), QStringLiteral("A8:论坛"));
    QCOMPARE(shownItems(m_agent->trayMenu),
             QStringLiteral("browserLoginItem directLoginItem messagesItem functionItemsSeparator B4:搜索 moreMenu settingsSeparator accountItem statusMenu exitSeparator aboutItem exitItem"));

    // The new item launches its slot like the ones made at design time.
    makeProgram(QStringLiteral("Tabsight"));
    // submenuActions() holds the items made by the rebuild; the first of them is slot 8.
    m_agent->functionMenu->submenuActions().first()->trigger();
    QCOMPARE(m_requests.size(), 1);
    // The slot is passed with a 0 in front and the caption follows, so slot 8 gives "08".
    QCOMPARE(m_requests.first().arguments, QStringList({"08", "论坛"}));
}

void TestFunctionMenu::missingListHidesTheToolItems()
{
    writeList(listFile("FunToHTML=1\r\nFunSch=1\r\nFunDefine=1\r\n", Slots{{1, "通知公告", 0, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    // The file is removed after a good load, so the loader still holds the earlier table.
    QVERIFY(QFile::remove(m_agent->functionListFile));

    // As at start-up: the warning, then a build from the table as it was, tools hidden.
    QVERIFY(!m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    const QList<AppMessageBox::Record> boxes = AppMessageBox::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("系统配置文件不存在！可“网上资源下载”更新。"));
    QCOMPARE(boxes.first().caption, QStringLiteral("提示"));
    QCOMPARE(shownItems(m_agent->trayMenu),
             QStringLiteral("browserLoginItem directLoginItem messagesItem functionItemsSeparator B1:通知公告 accountItem statusMenu exitSeparator aboutItem exitItem"));
}

void TestFunctionMenu::functionItemsFollowTheOnlineState()
{
    writeList(listFile("FunToHTML=1\r\nFunSch=1\r\nFunDefine=1\r\n",
                       Slots{{1, "通知公告", 0, 1}, {2, "通讯录", 1, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    for (const bool online : {false, true}) {
        m_agent->online = online;
        // Items made while offline start disabled, and refreshStatus then sets them from the
        // state, so each pass needs both steps.
        m_agent->buildFunctionMenu(); // items made while offline start disabled
        m_agent->refreshStatus();
        // Login items and function items, from both the menu and the submenu, follow the online
        // state.
        for (const char *name : {"browserLoginItem", "directLoginItem", "messagesItem", "B1", "A2"})
            QVERIFY2(action(QLatin1String(name))->isEnabled() == online, name);
        // Tool, settings, about and exit items stay enabled whether online or not.
        for (const char *name : {"documentToolItem", "scheduleItem", "customizeItem", "accountItem", "aboutItem", "exitItem"})
            QVERIFY2(action(QLatin1String(name))->isEnabled(), name);
    }
}

void TestFunctionMenu::commandsStartTheirPrograms_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("arguments"); // a regular expression over the arguments joined by "|"

    // The demo password's digest: every login query carries it.
    const QString query = QStringLiteral("userid=10025&password=fe9d483299598c8a8a7727714d57daa4&tempID=\\d{14}");
    // Slot 3 gives "03" and slot 12 gives "012": a 0 is put before the slot number rather than
    // padding it to two digits. A caption with a space is still one argument.
    QTest::newRow("slot 3 in the menu") << "B3" << "Tabsight" << "03\\|邮件 箱";
    QTest::newRow("slot 12 in the submenu") << "A12" << "Tabsight" << "012\\|流程 & 审批";
    QTest::newRow("direct login") << "directLoginItem" << "Skivara" << "9000";
    // With no arguments the joined string is empty and matches ^$.
    QTest::newRow("document tool, no arguments") << "documentToolItem" << "Pagora" << "";
    // No "|" follows the 1, so the schedule program gets a single argument: 1 followed at once by
    // the login query.
    QTest::newRow("schedule while online") << "scheduleItem" << "Calendo" << "1" + query;
}

void TestFunctionMenu::commandsStartTheirPrograms()
{
    QFETCH(QString, item);
    QFETCH(QString, program);
    QFETCH(QString, arguments);
    writeList(listFile("FunToHTML=1\r\nFunSch=1\r\n",
                       Slots{{3, "邮件 箱", 0, 1}, {12, "流程 & 审批", 1, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    makeProgram(program);

    action(item)->trigger();
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().kind, Shell::Request::Start);
    // The program is looked for in the agent directory, by its name alone.
    QCOMPARE(m_requests.first().target, agentDirectory() + program);
    const QString joined = m_requests.first().arguments.join(QLatin1Char('|'));
    QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(arguments)).match(joined).hasMatch(),
             qPrintable(joined));
    // A successful start shows no box.
    QVERIFY(AppMessageBox::shownBoxes().isEmpty());
}

void TestFunctionMenu::missingProgramsAreReported_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<uint>("flags");
    // Only this row's text names the full path, built from the agent directory. The test fills in
    // %1 before comparing.
    QTest::newRow("Skivara") << "directLoginItem" << "系统关联程序文件\"%1Skivara\"丢失，请与系统管理员联系！"
                             << "Pellaro" << uint(AppMessageBox::MbOk);
    QTest::newRow("Pagora") << "documentToolItem" << "Pagora转换工具 程序不存在！请与系统管理员联系！"
                            << "揭示" << uint(AppMessageBox::MbIconWarning);
    // The schedule box has an empty caption, unlike the other two.
    QTest::newRow("Calendo") << "scheduleItem" << "个人日程安排程序不存在！可能程序安装有问题！" << ""
                             << uint(AppMessageBox::MbIconWarning);
}

void TestFunctionMenu::missingProgramsAreReported()
{
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(uint, flags);
    // No list is loaded and no program is made. The items are still found, and each one finds its
    // program absent.
    action(item)->trigger();
    QVERIFY(m_requests.isEmpty());
    const QList<AppMessageBox::Record> boxes = AppMessageBox::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, text.contains(QLatin1String("%1")) ? text.arg(agentDirectory()) : text);
    QCOMPARE(boxes.first().caption, caption);
    QCOMPARE(boxes.first().flags, flags);
}

void TestFunctionMenu::openViewerComesForward()
{
    // Bringing a viewer forward goes over the session bus, so the test cannot run without one.
    if (!DeskBus::isAvailable())
        QSKIP("no session bus: run under scripts/with-desktop.sh");
    writeList(listFile("", Slots{{2, "收件箱", 0, 1}, {7, "收件箱", 1, 1}, {9, "通讯录", 0, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    makeProgram(QStringLiteral("Tabsight"));

    // This window is registered under the viewer's class name and titled with the caption that
    // slots 2 and 7 share.
    DeskWindow viewer(QStringLiteral("Tfrm_UserInfo"), QStringLiteral("收件箱"));
    QSignalSpy forward(&viewer, &DeskWindow::activateRequested);
    action(QStringLiteral("B2"))->trigger();
    // Two functions with the same caption share one viewer window.
    action(QStringLiteral("A7"))->trigger();
    // Both triggers bring the same window forward rather than starting a viewer. QTRY waits
    // because the requests arrive through the bus.
    QTRY_COMPARE(forward.size(), 2);
    QVERIFY(m_requests.isEmpty());

    // Slot 9's caption has no open window, so it starts a viewer with its own slot and caption.
    action(QStringLiteral("B9"))->trigger();
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().arguments, QStringList({"09", "通讯录"}));
}

void TestFunctionMenu::loginGuardStopsWhileUnreachable_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("showErrors");
    // Each way into the login guard, including the double click on the user label, is tried with
    // notices off and with notices on.
    for (const char *item : {"B1", "browserLoginItem", "directLoginItem", "userLabel"}) {
        QTest::addRow("%s, notices off", item) << item << false;
        QTest::addRow("%s, notices on", item) << item << true;
    }
}

void TestFunctionMenu::loginGuardStopsWhileUnreachable()
{
    QFETCH(QString, item);
    QFETCH(bool, showErrors);
    writeList(listFile("", Slots{{1, "通知公告", 0, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    for (const char *program : {"Tabsight", "Skivara"})
        makeProgram(QLatin1String(program));
    m_agent->online = false;
    m_agent->settings().showErrors = showErrors;
    // The poll timer runs before the command, so the check at the end shows that the guard leaves
    // it running.
    m_agent->pollTimer->start();

    if (item == QLatin1String("userLabel")) {
        // The status refresh has disabled directLoginItem by now; the label's double click still runs
        // the direct-login command and its guard.
        m_agent->refreshStatus();
        QVERIFY(!m_agent->directLoginItem->isEnabled());
        QTest::mouseDClick(m_agent->userLabel, Qt::LeftButton);
    } else {
        // The server went away while the menu was open.
        action(item)->trigger();
    }

    // The guard stops the command with no start and no message box, and the poll goes on.
    QVERIFY(m_requests.isEmpty());
    QVERIFY(AppMessageBox::shownBoxes().isEmpty());
    QVERIFY(m_agent->pollTimer->isActive());
    if (!showErrors) {
        QVERIFY(m_notices.isEmpty());
        return;
    }
    QCOMPARE(m_notices, QList<QString>({QStringLiteral("当前OA登录地址不通畅！无法访问！")}));
    // The clicked item is the sender: the box's frame sits at the bottom right of the work area.
    QCOMPARE(m_noticePlaces.first(), noticePosition(QSize(1024, 738), m_noticeFrames.first(), true));
}

void TestFunctionMenu::loginGuardStopsWithoutUser()
{
    // Reachable as far as the agent knows, but nobody logged in and the login check cannot
    // reach the server: the command ends without a start, the label says so.
    writeList(listFile("", Slots{{1, "通知公告", 0, 1}}));
    QVERIFY(m_agent->loadFunctionList());
    m_agent->buildFunctionMenu();
    makeProgram(QStringLiteral("Tabsight"));
    m_agent->userId.clear();
    m_agent->userName.clear();
    // With no user the guard runs the login check against the server address, which fails, so the
    // command ends there.
    action(QStringLiteral("B1"))->trigger();
    QVERIFY(m_requests.isEmpty());
    // The label reports the unknown user after the failed check, and the poll keeps running.
    QCOMPARE(m_agent->userLabel->text(), QStringLiteral("当前用户：未知  "));
    QVERIFY(m_agent->pollTimer->isActive());
}

void TestFunctionMenu::userIdThatIsNoNumberIsLoggedAndOpensNothing_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("logged");
    QTest::newRow("browserLoginItem") << "browserLoginItem" << "系统函数OA2Click输入参数G_UserID解析错误!";
    QTest::newRow("scheduleItem") << "scheduleItem" << "EConvertError:'x25' is not a valid integer value";
}

void TestFunctionMenu::userIdThatIsNoNumberIsLoggedAndOpensNothing()
{
    QFETCH(QString, item);
    QFETCH(QString, logged);
    makeProgram(QStringLiteral("Calendo"));
    // An id that is not a number makes each item write its own error text to Errors.txt and start
    // or open nothing.
    m_agent->userId = QStringLiteral("x25");
    action(item)->trigger();
    QVERIFY(m_requests.isEmpty());
    QVERIFY2(errorLog().contains(logged), qPrintable(errorLog()));
    // The agent goes on: the next command with a good id works.
    m_agent->userId = QStringLiteral("25");
    action(item)->trigger();
    QCOMPARE(m_requests.size(), 1);
    if (item == QLatin1String("browserLoginItem")) {
        // Browser login opens an address rather than starting a program. The address is the server
        // address with oalogin.jsp and the login query appended.
        QCOMPARE(m_requests.first().kind, Shell::Request::Open);
        QVERIFY(QRegularExpression(QStringLiteral(
                    "^http://127\\.0\\.0\\.1:9/oa/oalogin\\.jsp\\?userid=10025&password=fe9d483299598c8a8a7727714d57daa4&tempID=\\d{14}$"))
                    .match(m_requests.first().target)
                    .hasMatch());
    }
}

void TestFunctionMenu::dialogsOpenAtTheScreenCorner_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("right");  // screen width - the box's right edge position
    QTest::addColumn<int>("bottom"); // screen height - the box's bottom edge position
    // Whether the whole frame is then moved into the work area.
    QTest::addColumn<bool>("keptInWorkArea");
    // The About box sits 10 pixels from the right and 30 from the bottom, and it stays there even
    // if that crosses the work area.
    QTest::newRow("About") << "aboutItem" << "AboutBox" << 10 << 30 << false;
    // Customization is placed 2 pixels past the right edge and 15 from the bottom. It is then
    // moved so its whole frame lies in the work area.
    QTest::newRow("function customization") << "customizeItem" << "FunctionSetupDialog" << -2 << 15 << true;
}

void TestFunctionMenu::dialogsOpenAtTheScreenCorner()
{
    QFETCH(QString, item);
    QFETCH(QString, className);
    QFETCH(int, right);
    QFETCH(int, bottom);
    QFETCH(bool, keptInWorkArea);
    writeList(listFile("FunDefine=1\r\n", Slots{{1, "通知公告", 0, 1}}));
    QVERIFY(m_agent->loadFunctionList());

    QString seen;
    QPoint place;
    QSize size;
    // The dialog is modal: a timer reads it once it is up and closes it.
    QTimer probe;
    // Polling is needed because trigger() does not return while the modal dialog is open.
    probe.setInterval(20);
    connect(&probe, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = QString::fromLatin1(modal->metaObject()->className());
        place = modal->pos();
        // For the dialog that is kept in the work area the frame size is used, since the move into
        // the area works on the whole frame.
        size = keptInWorkArea ? WindowFrame::size(modal) : modal->size();
        modal->close();
        probe.stop();
    });
    probe.start();
    // This returns only once the probe has closed the dialog.
    action(item)->trigger();
    QCOMPARE(seen, className);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1280 x 800 screen, a 300 x 200 About box would give (1280 - 300 - 10, 800 - 200 - 30) =
    // (970, 570).
    const QPoint corner(screen.width() - size.width() - right, screen.height() - size.height() - bottom);
    QCOMPARE(place, keptInWorkArea ? WindowFrame::insideArea(corner, size, WorkArea::rect()) : corner);
}

QTEST_MAIN(TestFunctionMenu)
#include "tst_function_menu.moc"
