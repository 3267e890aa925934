// TFrm_mivomain: the pop-up menu PopupMenu1, the function list behind it and the menu's
// commands.
//
// The frame is built here (the OA logins at the top, "最新消息", the separator N7, the
// settings and exit items at the bottom); the function items B1 ... B25, the submenu N19
// and the tool items belong to FunctionMenu, which BuildFunctionMenu fills from the table.
#include "main_window.h"

#include "about_box.h"
#include "app_exceptions.h"
#include "app_message_box.h"
#include "clock.h"
#include "desk_bus.h"
#include "direct_login_launch.h"
#include "function_list.h"
#include "function_menu.h"
#include "fun_setup_dialog.h"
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
#include <QUrl>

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
constexpr char ViewerWindowClass[] = "Tfrm_UserInfo";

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

void TFrm_mivomain::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The program alone decides which separators show.
    PopupMenu1->setSeparatorsCollapsible(false);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { guarded([this] { PopupMenu1Popup(); }); });

    OA2 = item(PopupMenu1, "OA2", QStringLiteral("协同OA系统(默认浏览器方式)"));
    connect(OA2, &QAction::triggered, this, [this] { guarded([this] { OA2Click(); }); });
    OA1 = item(PopupMenu1, "OA1", QStringLiteral("协同OA系统(直接登录)"));
    connect(OA1, &QAction::triggered, this, [this] { guarded([this] { OA1Click(); }); });
    N4 = item(PopupMenu1, "N4", QStringLiteral("最新消息"));
    PopupMenu1->setDefaultAction(N4);
    connect(N4, &QAction::triggered, this, [this] { guarded([this] { N4Click(N4); }); });
    FunctionItemsSeparator = PopupMenu1->addSeparator(); // N7
    FunctionItemsSeparator->setObjectName(QStringLiteral("N7"));
    // The function items and the tool items go before this separator (N5).
    SettingsSeparator = PopupMenu1->addSeparator();
    SettingsSeparator->setObjectName(QStringLiteral("N5"));
    N1 = item(PopupMenu1, "N1", QStringLiteral("精灵设置"));
    connect(N1, &QAction::triggered, this, [this] { guarded([this] { N1Click(); }); });

    N20 = PopupMenu1->addMenu(QStringLiteral("状态设置"));
    N20->setObjectName(QStringLiteral("N20"));
    N21 = item(N20, "N21", QStringLiteral("开机自动登录"));
    N22 = item(N20, "N22", QStringLiteral("免提醒"));
    N8 = item(N20, "N8", QStringLiteral("免声响"));
    N23 = item(N20, "N23", QStringLiteral("异常提示"));
    for (QAction *a : {N21, N22, N8, N23})
        a->setCheckable(true);
    connect(N21, &QAction::triggered, this, [this] { guarded([this] { N21Click(); }); });
    connect(N22, &QAction::triggered, this, [this] { guarded([this] { N22Click(); }); });
    connect(N8, &QAction::triggered, this, [this] { guarded([this] { N8Click(); }); });
    connect(N23, &QAction::triggered, this, [this] { guarded([this] { N23Click(); }); });

    QAction *n2 = PopupMenu1->addSeparator();
    n2->setObjectName(QStringLiteral("N2"));
    N3 = item(PopupMenu1, "N3", QStringLiteral("退出系统"));
    connect(N3, &QAction::triggered, this, [this] { guarded([this] { N3Click(); }); });

    // B1 ... B25, N19, N10, DOCHTML1, N9 before N5; N6 after N1; N11 after N2.
    FunctionItems = new FunctionMenu(PopupMenu1, SettingsSeparator, N20->menuAction(), N3, this);
    connect(FunctionItems, &FunctionMenu::functionChosen, this,
            [this](QAction *chosen) { guarded([this, chosen] { B10Click(chosen); }); });
    connect(FunctionItems->DOCHTML1, &QAction::triggered, this,
            [this] { guarded([this] { DOCHTML1Click(); }); });
    connect(FunctionItems->N9, &QAction::triggered, this, [this] { guarded([this] { N9Click(); }); });
    connect(FunctionItems->N6, &QAction::triggered, this, [this] { guarded([this] { N6Click(); }); });
    connect(FunctionItems->N11, &QAction::triggered, this, [this] { guarded([this] { N11Click(); }); });
}

void TFrm_mivomain::applyOAName()
{
    // The menu makes no hot keys: an "&" in the name is shown as it is.
    QString name = Settings.OAName;
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    OA1->setText(name + QStringLiteral("(直接登录)"));
    OA2->setText(name + QStringLiteral("(默认浏览器方式)"));
}

bool TFrm_mivomain::LoadFunctionList()
{
    Functions.FunToHTML = Functions.FunSch = Functions.FunDefine = 0;
    if (!QFile::exists(FunctionListFile)) {
        AppMessageBox::show(QStringLiteral("系统配置文件不存在！可“网上资源下载”更新。"), QStringLiteral("提示"), AppMessageBox::MbIconWarning, this);
        return false;
    }
    FunctionList list;
    const bool read = ::LoadFunctionList(FunctionListFile, list);
    Functions = list;
    qCInfo(lcMenu) << "function list read:" << read;
    return read;
}

void TFrm_mivomain::BuildFunctionMenu()
{
    FunctionItems->build(Functions, [] { QCoreApplication::processEvents(); });
    // Items made by this build take the online state at once, not at the next refresh.
    enableFunctionItems(Online);
}

void TFrm_mivomain::enableFunctionItems(bool online)
{
    if (FunctionItems)
        FunctionItems->setOnline(online);
}

const FunctionEntry &TFrm_mivomain::functionEntry(int slot) const
{
    static const FunctionEntry none;
    const FunctionEntry *entry = Functions.slot(slot);
    return entry ? *entry : none;
}

bool TFrm_mivomain::LoginGuard(QObject *sender)
{
    if (!Online) {
        Timer1->stop();
        if (Settings.ShowErrors)
            ShowNotice(QStringLiteral("当前OA登录地址不通畅！无法访问！"), sender, 48);
        Timer1->start();
        qCInfo(lcMenu) << "command stopped: the server cannot be reached";
        return false;
    }
    if (UserID.isEmpty()) {
        Timer1->stop();
        CheckUser();
        updateUserLabel();
        Timer1->start();
        if (UserID.isEmpty()) {
            qCInfo(lcMenu) << "command stopped: no user logged in";
            return false;
        }
    }
    return true;
}

void TFrm_mivomain::B10Click(QAction *item)
{
    // The item may go while the guard logs in (a rebuild); what it names is read first.
    const QString slotText = FunctionMenu::slotText(item);
    const QString caption = FunctionMenu::captionOf(item);
    if (!LoginGuard(item))
        return;

    bool isNumber = false;
    const int slot = slotText.toInt(&isNumber, 10);
    const FunctionEntry *entry = isNumber ? Functions.slot(slot) : nullptr;
    if (!entry) {
        qCWarning(lcMenu) << "menu item" << slotText << "names no function slot";
        return;
    }
    const QStringList arguments = ViewerCommandLine::forFunction(slotText, entry->Caption);

    // One viewer window per caption: an open one comes forward instead of a second start.
    const DeskHandle open = DeskBus::findWindow(QLatin1String(ViewerWindowClass), caption);
    if (!open.isNull()) {
        DeskBus::activate(open);
        qCInfo(lcMenu) << "function" << slot << "already open; brought forward";
        return;
    }
    const QString program = agentDirectory() + QLatin1String(ViewerProgram);
    const bool started = Shell::startProgram(program, arguments);
    qCInfo(lcMenu) << "function" << slot << "viewer started with" << arguments << ":" << started;
}

void TFrm_mivomain::OA2Click()
{
    if (!LoginGuard(OA2))
        return;
    const std::optional<QByteArray> address = ServerRequests::BrowserLoginAddress(
        Settings.ServerAddress, UserID, Settings.Password, Clock::now());
    if (!address) {
        LogError(QStringLiteral("系统函数OA2Click输入参数G_UserID解析错误!"));
        throw userIdError(UserID);
    }
    // Bytes beyond ASCII travel percent-encoded; the query's own bytes stay as they are.
    const QString url = QString::fromLatin1(QUrl::fromEncoded(*address, QUrl::TolerantMode).toEncoded());
    const bool opened = Shell::open(url);
    qCInfo(lcMenu) << "OA login handed to the default browser:" << opened;
}

void TFrm_mivomain::OA1Click()
{
    if (!LoginGuard(OA1))
        return;
    const QString directory = agentDirectory();
    switch (DirectLoginLaunch::open(directory)) {
    case DirectLoginLaunch::Result::Missing:
        qCWarning(lcMenu) << "no direct-login browser in" << directory;
        AppMessageBox::show(DirectLoginLaunch::missingProgramText(directory),
                            QGuiApplication::applicationDisplayName(), AppMessageBox::MbOk, this);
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

void TFrm_mivomain::DOCHTML1Click()
{
    const QString program = agentDirectory() + QLatin1String(DocumentToolProgram);
    if (!isProgramFile(program)) {
        qCWarning(lcMenu) << "no document tool:" << program;
        AppMessageBox::show(QStringLiteral("Pagora转换工具 程序不存在！请与系统管理员联系！"),
                            QStringLiteral("揭示"), AppMessageBox::MbIconWarning, this);
        return;
    }
    qCInfo(lcMenu) << "document tool started:" << Shell::startProgram(program);
}

void TFrm_mivomain::N9Click()
{
    // Built before anything else: without a numeric user id the command ends here.
    const std::optional<QByteArray> query =
        ServerRequests::LoginQuery(UserID, Settings.Password, Clock::now());
    if (!query)
        throw userIdError(UserID);
    const QByteArray argument = (Online ? "1" : "0") + *query;
    const QString program = agentDirectory() + QLatin1String(ScheduleProgram);
    if (!isProgramFile(program)) {
        qCWarning(lcMenu) << "no schedule program:" << program;
        AppMessageBox::show(QStringLiteral("个人日程安排程序不存在！可能程序安装有问题！"), QString(),
                            AppMessageBox::MbIconWarning, this);
        return;
    }
    // The argument holds the password digest: it is not logged.
    qCInfo(lcMenu) << "schedule started, online" << Online << ":"
                   << Shell::startProgram(program, {QString::fromLatin1(argument)});
}

void TFrm_mivomain::N6Click()
{
    runFunctionSetup(*this);
}

void TFrm_mivomain::N11Click()
{
    showAboutBox(*this);
}
