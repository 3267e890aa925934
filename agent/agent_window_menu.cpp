// AgentWindow: the tray menu, the function list behind it and the menu's commands.
//
// The frame is built here (the OA logins at the top, "最新消息", the separator before the
// function items, the settings and exit items at the bottom); the function items, the
// "更多功能..." submenu and the tool items belong to FunctionMenu, which buildFunctionMenu
// fills from the table.
#include "agent_window.h"

#include "about_box.h"
#include "agent_directory.h"
#include "app_exceptions.h"
#include "app_message_box.h"
#include "application_title.h"
#include "bus_classes.h"
#include "clock.h"
#include "desk_bus.h"
#include "direct_login_launch.h"
#include "function_list.h"
#include "function_menu.h"
#include "function_setup_dialog.h"
#include "server_requests.h"
#include "shell_services.h"
#include "viewer_command_line.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMenu, "nimbra.menu")

namespace {

QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

// The programs the menu starts, in the agent's directory.
constexpr char ViewerProgram[] = "Tabsight";
constexpr char DocumentToolProgram[] = "Pagora";
constexpr char ScheduleProgram[] = "Calendo";

bool isProgramFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// A user id that is no number makes the login query impossible; the command then ends
// as the conversion error it is, which the exception handler logs.
AppError userIdError(const QString &userId)
{
    return AppError(QStringLiteral("EConvertError"),
                    QStringLiteral("'%1' is not a valid integer value").arg(userId));
}

} // namespace

void AgentWindow::buildTrayMenu()
{
    trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("trayMenu"));
    // The program alone decides which separators show.
    trayMenu->setSeparatorsCollapsible(false);
    connect(trayMenu, &QMenu::aboutToShow, this, [this] { guarded([this] { showStatusChecks(); }); });

    browserLoginItem = item(trayMenu, "browserLoginItem", QStringLiteral("协同OA系统(默认浏览器方式)"));
    connect(browserLoginItem, &QAction::triggered, this, [this] { guarded([this] { loginInBrowser(); }); });
    directLoginItem = item(trayMenu, "directLoginItem", QStringLiteral("协同OA系统(直接登录)"));
    connect(directLoginItem, &QAction::triggered, this, [this] { guarded([this] { openDirectLogin(); }); });
    messagesItem = item(trayMenu, "messagesItem", QStringLiteral("最新消息"));
    trayMenu->setDefaultAction(messagesItem);
    connect(messagesItem, &QAction::triggered, this, [this] { guarded([this] { openMessageWindow(messagesItem); }); });
    functionItemsSeparator = trayMenu->addSeparator();
    functionItemsSeparator->setObjectName(QStringLiteral("functionItemsSeparator"));
    // The function items and the tool items go before this separator.
    settingsSeparator = trayMenu->addSeparator();
    settingsSeparator->setObjectName(QStringLiteral("settingsSeparator"));
    accountItem = item(trayMenu, "accountItem", QStringLiteral("精灵设置"));
    connect(accountItem, &QAction::triggered, this, [this] { guarded([this] { openAccountSettings(); }); });

    statusMenu = trayMenu->addMenu(QStringLiteral("状态设置"));
    statusMenu->setObjectName(QStringLiteral("statusMenu"));
    autoRunItem = item(statusMenu, "autoRunItem", QStringLiteral("开机自动登录"));
    noPopupItem = item(statusMenu, "noPopupItem", QStringLiteral("免提醒"));
    noSoundItem = item(statusMenu, "noSoundItem", QStringLiteral("免声响"));
    showErrorsItem = item(statusMenu, "showErrorsItem", QStringLiteral("异常提示"));
    for (QAction *a : {autoRunItem, noPopupItem, noSoundItem, showErrorsItem})
        a->setCheckable(true);
    connect(autoRunItem, &QAction::triggered, this, [this] { guarded([this] { toggleAutoRun(); }); });
    connect(noPopupItem, &QAction::triggered, this, [this] { guarded([this] { toggleNoPopup(); }); });
    connect(noSoundItem, &QAction::triggered, this, [this] { guarded([this] { toggleNoSound(); }); });
    connect(showErrorsItem, &QAction::triggered, this, [this] { guarded([this] { toggleShowErrors(); }); });

    QAction *exitSeparator = trayMenu->addSeparator();
    exitSeparator->setObjectName(QStringLiteral("exitSeparator"));
    exitItem = item(trayMenu, "exitItem", QStringLiteral("退出系统"));
    connect(exitItem, &QAction::triggered, this, [this] { guarded([this] { exitAgent(); }); });

    // The function items, the submenu and the document and schedule tools go before
    // settingsSeparator, the customization after the account item, About before exit.
    functionMenu = new FunctionMenu(trayMenu, settingsSeparator, statusMenu->menuAction(), exitItem, this);
    connect(functionMenu, &FunctionMenu::functionChosen, this,
            [this](QAction *chosen) { guarded([this, chosen] { runFunction(chosen); }); });
    connect(functionMenu->documentToolItem, &QAction::triggered, this,
            [this] { guarded([this] { openDocumentTool(); }); });
    connect(functionMenu->scheduleItem, &QAction::triggered, this, [this] { guarded([this] { openSchedule(); }); });
    connect(functionMenu->customizeItem, &QAction::triggered, this, [this] { guarded([this] { openFunctionSetup(); }); });
    connect(functionMenu->aboutItem, &QAction::triggered, this, [this] { guarded([this] { openAboutBox(); }); });
}

void AgentWindow::applyOAName()
{
    // The menu makes no hot keys: an "&" in the name is shown as it is.
    QString name = m_settings.oaName;
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    directLoginItem->setText(name + QStringLiteral("(直接登录)"));
    browserLoginItem->setText(name + QStringLiteral("(默认浏览器方式)"));
}

bool AgentWindow::loadFunctionList()
{
    functions.docToHtmlItem = functions.scheduleItem = functions.customizeItem = 0;
    if (!QFile::exists(functionListFile)) {
        AppMessageBox::show(QStringLiteral("系统配置文件不存在！可“网上资源下载”更新。"), QStringLiteral("提示"), AppMessageBox::MbIconWarning, this);
        return false;
    }
    FunctionList list;
    const bool read = ::loadFunctionList(functionListFile, list);
    functions = list;
    qCInfo(lcMenu) << "function list read:" << read;
    return read;
}

void AgentWindow::buildFunctionMenu()
{
    functionMenu->build(functions, [] { QCoreApplication::processEvents(); });
    // Items made by this build take the online state at once, not at the next refresh.
    enableFunctionItems(online);
}

void AgentWindow::enableFunctionItems(bool online)
{
    if (functionMenu)
        functionMenu->setOnline(online);
}

const FunctionEntry &AgentWindow::functionEntry(int slot) const
{
    static const FunctionEntry none;
    const FunctionEntry *entry = functions.slot(slot);
    return entry ? *entry : none;
}

bool AgentWindow::ensureLoggedIn(QObject *sender)
{
    if (!online) {
        pollTimer->stop();
        if (m_settings.showErrors)
            showNotice(QStringLiteral("当前OA登录地址不通畅！无法访问！"), sender, 48);
        pollTimer->start();
        qCInfo(lcMenu) << "command stopped: the server cannot be reached";
        return false;
    }
    if (userId.isEmpty()) {
        pollTimer->stop();
        checkUser();
        updateUserLabel();
        pollTimer->start();
        if (userId.isEmpty()) {
            qCInfo(lcMenu) << "command stopped: no user logged in";
            return false;
        }
    }
    return true;
}

void AgentWindow::runFunction(QAction *item)
{
    // The item may go while the guard logs in (a rebuild); what it names is read first.
    const QString slotText = FunctionMenu::slotText(item);
    const QString caption = FunctionMenu::captionOf(item);
    if (!ensureLoggedIn(item))
        return;

    bool isNumber = false;
    const int slot = slotText.toInt(&isNumber, 10);
    const FunctionEntry *entry = isNumber ? functions.slot(slot) : nullptr;
    if (!entry) {
        qCWarning(lcMenu) << "menu item" << slotText << "names no function slot";
        return;
    }
    const QStringList arguments = ViewerCommandLine::forFunction(slotText, entry->caption);

    // One viewer window per caption: an open one comes forward instead of a second start.
    const DeskHandle open = DeskBus::findWindow(QLatin1String(BusClass::Tabsight), caption);
    if (!open.isNull()) {
        DeskBus::activate(open);
        qCInfo(lcMenu) << "function" << slot << "already open; brought forward";
        return;
    }
    const QString program = agentProgramDirectory() + QLatin1String(ViewerProgram);
    const bool started = Shell::startProgram(program, arguments);
    qCInfo(lcMenu) << "function" << slot << "viewer started with" << arguments << ":" << started;
}

void AgentWindow::loginInBrowser()
{
    if (!ensureLoggedIn(browserLoginItem))
        return;
    const std::optional<QByteArray> address = ServerRequests::browserLoginAddress(
        m_settings.serverAddress, userId, m_settings.password, Clock::now());
    if (!address) {
        logError(QStringLiteral("系统函数OA2Click输入参数G_UserID解析错误!"));
        throw userIdError(userId);
    }
    const QString url = ServerRequests::encodedAddress(*address);
    const bool opened = Shell::open(url);
    qCInfo(lcMenu) << "OA login handed to the default browser:" << opened;
}

void AgentWindow::openDirectLogin()
{
    if (!ensureLoggedIn(directLoginItem))
        return;
    const QString directory = agentProgramDirectory();
    switch (DirectLoginLaunch::open(directory)) {
    case DirectLoginLaunch::Result::Missing:
        qCWarning(lcMenu) << "no direct-login browser in" << directory;
        AppMessageBox::show(DirectLoginLaunch::missingProgramText(directory),
                            ApplicationTitle::get(), AppMessageBox::MbOk, this);
        break;
    case DirectLoginLaunch::Result::BroughtForward:
        qCInfo(lcMenu) << "direct-login browser brought forward";
        break;
    case DirectLoginLaunch::Result::Started:
        qCInfo(lcMenu) << "direct-login browser started";
        break;
    case DirectLoginLaunch::Result::StartFailed:
        break;
    }
}

void AgentWindow::openDocumentTool()
{
    const QString program = agentProgramDirectory() + QLatin1String(DocumentToolProgram);
    if (!isProgramFile(program)) {
        qCWarning(lcMenu) << "no document tool:" << program;
        AppMessageBox::show(QStringLiteral("Pagora转换工具 程序不存在！请与系统管理员联系！"),
                            QStringLiteral("揭示"), AppMessageBox::MbIconWarning, this);
        return;
    }
    qCInfo(lcMenu) << "document tool started:" << Shell::startProgram(program);
}

void AgentWindow::openSchedule()
{
    // Built before anything else: without a numeric user id the command ends here.
    const std::optional<QByteArray> query =
        ServerRequests::loginQuery(userId, m_settings.password, Clock::now());
    if (!query)
        throw userIdError(userId);
    const QByteArray argument = (online ? "1" : "0") + *query;
    const QString program = agentProgramDirectory() + QLatin1String(ScheduleProgram);
    if (!isProgramFile(program)) {
        qCWarning(lcMenu) << "no schedule program:" << program;
        AppMessageBox::show(QStringLiteral("个人日程安排程序不存在！可能程序安装有问题！"), QString(),
                            AppMessageBox::MbIconWarning, this);
        return;
    }
    // The argument holds the password digest: it is not logged.
    qCInfo(lcMenu) << "schedule started, online" << online << ":"
                   << Shell::startProgram(program, {QString::fromLatin1(argument)});
}

void AgentWindow::openFunctionSetup()
{
    runFunctionSetup(*this);
}

void AgentWindow::openAboutBox()
{
    showAboutBox(*this);
}
