// The OA shortcut menu: the OA start page in the default browser, or one OA page in
// the function viewer, both logged in as the agent's user.
#include "quillet_window.h"

#include "app_message_box.h"
#include "bus_classes.h"
#include "clock.h"
#include "desk_bus.h"
#include "quillet_addresses.h"
#include "quillet_log.h"
#include "reachability.h"
#include "server_requests.h"
#include "shell_services.h"
#include "viewer_command_line.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

namespace {

// One entry of the shortcut menu; its tag becomes the action's data, which
// QuilletAddresses::shortcutTarget later turns into a target address.
struct MenuItem
{
    // Becomes the action's object name; empty for separators.
    const char *name;
    const char *caption; // "-" for a separator
    int tag;
    bool viewer;         // openInViewer; otherwise openInDefaultBrowser
};

// In their order in the menu.
const MenuItem MenuItems[] = {
    {"oaInBrowser", "协同OA系统(默认浏览器方式)", 0, false},
    {"oaDirectLogin", "协同OA系统(直接登录)", -10, true},
    {"", "-", 0, false},
    {"newMail", "新邮件", 1, true},
    {"addressBook", "通讯录", -1, true},
    {"documents", "文档管理", 3, true},
    {"fullTextSearch", "全文搜索", 5, true},
    {"siteMessages", "站内信", 6, true},
    {"", "-", 0, false},
    {"inbox", "收件箱", 8, true},
    {"outbox", "发件箱", 9, true},
    {"forum", "BBS论坛", 7, true},
    {"newWorkflow", "启动新流程", 2, true},
    {"myWorkflows", "我的待办流程", 4, true},
    {"personalSettings", "个人设置", 0, true},
};

} // namespace

// Builds one action per MenuItems entry, in array order. Separators get a name and data too, but
// no handler. Viewer entries capture their own action, so openInViewer can read its caption and
// tag. Browser entries ignore both, because the start page needs neither.
void QuilletWindow::buildPopupMenu()
{
    m_shortcutMenu = new QMenu(this);
    m_shortcutMenu->setObjectName(QStringLiteral("shortcutMenu"));
    for (const MenuItem &item : MenuItems) {
        const QString caption = QString::fromUtf8(item.caption);
        // Only a caption that is exactly "-" becomes a separator; a caption that merely begins
        // with a dash stays a normal item.
        QAction *action = caption == u'-' ? m_shortcutMenu->addSeparator() : m_shortcutMenu->addAction(caption);
        action->setObjectName(QLatin1String(item.name));
        action->setData(item.tag);
        if (action->isSeparator())
            continue;
        if (item.viewer)
            connect(action, &QAction::triggered, this, [this, action] { openInViewer(action); });
        else
            connect(action, &QAction::triggered, this, &QuilletWindow::openInDefaultBrowser);
    }
}

void QuilletWindow::showShortcutMenu()
{
    // Below the button's top left corner, as placed within its panel.
    const QPoint at = pos() + m_shortcutButton->pos() + QPoint(0, 30);
    m_shortcutMenu->popup(at);
}

// Checked before any shortcut opens. The OA server must answer, and the agent must have given a
// user id and a user name; a blank or whitespace-only value counts as missing. Each failure shows
// its own warning box and returns false.
bool QuilletWindow::shortcutGuard()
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

void QuilletWindow::openInViewer(QAction *item)
{
    // A null action returns before the guard, so no box is shown for it.
    if (!item || !shortcutGuard())
        return;
    const QString caption = item->text();
    const QString target = QuilletAddresses::shortcutTarget(item->data().toInt());

    // A viewer window whose caption equals the item's caption already shows this page. That window
    // is brought forward and no second viewer is started.
    const DeskHandle open = DeskBus::findWindow(QString::fromLatin1(BusClass::Tabsight), caption);
    if (!open.isNull()) {
        qCInfo(lcQuilletMenu) << "viewer already shows" << caption;
        DeskBus::activate(open);
        return;
    }
    const CompanionCredentials &login = credentials();
    const QString program =
        QuilletAddresses::viewerProgram(login.path, QCoreApplication::applicationDirPath());
    // The user id goes as received, without the offset of the login query.
    if (!Shell::startProgram(program, ViewerCommandLine::forTarget(login.userId, caption, target)))
        qCWarning(lcQuilletMenu) << "viewer not started:" << program; // not reported, as the shell does not
}

void QuilletWindow::openInDefaultBrowser()
{
    if (!shortcutGuard())
        return;
    const CompanionCredentials &login = credentials();
    // The address is built from the agent's server address, user id and password with the current
    // time. A missing result is reported with the message for a user id that is not a number.
    const std::optional<QByteArray> address =
        ServerRequests::browserLoginAddress(login.serverAddress, login.userId, login.password, Clock::now());
    if (!address) {
        showErrorBox(QuilletAddresses::notAnInteger(login.userId));
        return;
    }
    // The address is encoded before the desktop opens it; if the desktop does not open it, this is
    // only logged.
    const QString url = ServerRequests::encodedAddress(*address);
    if (!Shell::open(url))
        qCWarning(lcQuilletMenu) << "the desktop did not open the login page";
}
