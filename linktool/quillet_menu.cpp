// The OA shortcut menu: the OA start page in the default browser, or one OA page in
// the function viewer, both logged in as the agent's user.
#include "U_QuilletMain.h"

#include "app_message_box.h"
#include "clock.h"
#include "desk_bus.h"
#include "quillet_addresses.h"
#include "quillet_log.h"
#include "reachability.h"
#include "server_requests.h"
#include "shell_services.h"
#include "viewer_command_line.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace {

struct MenuItem
{
    const char *name;
    const char *caption; // "-" for a separator
    int tag;
    bool viewer;         // N11Click; otherwise OA2Click
};

// In their order in the menu.
const MenuItem MenuItems[] = {
    {"OA2", "协同OA系统(默认浏览器方式)", 0, false},
    {"OA1", "协同OA系统(直接登录)", -10, true},
    {"N7", "-", 0, false},
    {"N11", "新邮件", 1, true},
    {"N8", "通讯录", -1, true},
    {"N13", "文档管理", 3, true},
    {"N15", "全文搜索", 5, true},
    {"N16", "站内信", 6, true},
    {"N10", "-", 0, false},
    {"N6", "收件箱", 8, true},
    {"N17", "发件箱", 9, true},
    {"BBS1", "BBS论坛", 7, true},
    {"N12", "启动新流程", 2, true},
    {"N14", "我的待办流程", 4, true},
    {"N9", "个人设置", 0, true},
};

const char ViewerWindowClass[] = "Tfrm_UserInfo";

} // namespace

void Tfrm_QuilletMain::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const MenuItem &item : MenuItems) {
        const QString caption = QString::fromUtf8(item.caption);
        QAction *action = caption == u'-' ? PopupMenu1->addSeparator() : PopupMenu1->addAction(caption);
        action->setObjectName(QLatin1String(item.name));
        action->setData(item.tag);
        if (action->isSeparator())
            continue;
        if (item.viewer)
            connect(action, &QAction::triggered, this, [this, action] { N11Click(action); });
        else
            connect(action, &QAction::triggered, this, &Tfrm_QuilletMain::OA2Click);
    }
}

void Tfrm_QuilletMain::cmdHelpClick()
{
    // Below the button's top left corner, as placed within its panel.
    const QPoint at = pos() + cmdHelp->pos() + QPoint(0, 30);
    PopupMenu1->popup(at);
}

bool Tfrm_QuilletMain::shortcutGuard()
{
    const CompanionCredentials &login = credentials();
    if (!Reachability::isUrlReachable(login.serverAddress)) {
        qCInfo(lcQuilletMenu) << "server not reachable:" << login.serverAddress;
        AppMessageBox::show(QStringLiteral("当前OA登录地址不通畅！无法访问！"), QString(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        return false;
    }
    if (login.userId.trimmed().isEmpty() || login.userName.trimmed().isEmpty()) {
        AppMessageBox::show(QStringLiteral("当前用户未认证或者异常！"), QString(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        return false;
    }
    return true;
}

void Tfrm_QuilletMain::N11Click(QAction *item)
{
    if (!item || !shortcutGuard())
        return;
    const QString caption = item->text();
    const QString target = QuilletAddresses::ShortcutTarget(item->data().toInt());

    const DeskHandle open = DeskBus::findWindow(QString::fromLatin1(ViewerWindowClass), caption);
    if (!open.isNull()) {
        qCInfo(lcQuilletMenu) << "viewer already shows" << caption;
        DeskBus::activate(open);
        return;
    }
    const CompanionCredentials &login = credentials();
    const QString program = QuilletAddresses::ViewerProgram(login.path);
    // The user id goes as received, without the offset of the login query.
    if (!Shell::startProgram(program, ViewerCommandLine::forTarget(login.userId, caption, target)))
        qCWarning(lcQuilletMenu) << "viewer not started:" << program; // not reported, as the shell does not
}

void Tfrm_QuilletMain::OA2Click()
{
    if (!shortcutGuard())
        return;
    const CompanionCredentials &login = credentials();
    const std::optional<QByteArray> address =
        ServerRequests::browserLoginAddress(login.serverAddress, login.userId, login.password, Clock::now());
    if (!address) {
        showErrorBox(QuilletAddresses::NotAnInteger(login.userId));
        return;
    }
    const QString url = QString::fromLatin1(QUrl::fromEncoded(*address, QUrl::TolerantMode).toEncoded());
    if (!Shell::open(url))
        qCWarning(lcQuilletMenu) << "the desktop did not open the login page";
}
