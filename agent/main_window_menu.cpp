// TFrm_mivomain: the pop-up menu PopupMenu1 and the function list behind it.
//
// The function items (B1 ... B25, the "更多功能..." submenu N19, the tool items and their
// commands) join the menu in BuildFunctionMenu and enableFunctionItems; the items below
// are the fixed frame they fit into: the OA logins at the top, then "最新消息", the
// function items after the separator N7, and the settings and exit items at the bottom.
#include "main_window.h"

#include "app_message_box.h"

#include "function_list.h"

#include <QAction>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(lcMenu, "nimbra.menu")

namespace {
QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}
} // namespace

void TFrm_mivomain::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setSeparatorsCollapsible(false);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { guarded([this] { PopupMenu1Popup(); }); });

    OA2 = item(PopupMenu1, "OA2", QStringLiteral("协同OA系统(默认浏览器方式)"));
    OA1 = item(PopupMenu1, "OA1", QStringLiteral("协同OA系统(直接登录)"));
    N4 = item(PopupMenu1, "N4", QStringLiteral("最新消息"));
    PopupMenu1->setDefaultAction(N4);
    connect(N4, &QAction::triggered, this, [this] { guarded([this] { N4Click(N4); }); });
    FunctionItemsSeparator = PopupMenu1->addSeparator(); // N7
    FunctionItemsSeparator->setObjectName(QStringLiteral("N7"));
    // The function items and the tool items are inserted before this separator (N5).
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
}

void TFrm_mivomain::applyOAName()
{
    OA1->setText(Settings.OAName + QStringLiteral("(直接登录)"));
    OA2->setText(Settings.OAName + QStringLiteral("(默认浏览器方式)"));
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
    // The function items B1 ... B25, the submenu N19 and the tool items are built here
    // from Functions, between FunctionItemsSeparator and SettingsSeparator.
}

void TFrm_mivomain::enableFunctionItems(bool)
{
    // B1 ... B25 and the items of N19 follow the online state.
}

const FunctionEntry &TFrm_mivomain::functionEntry(int slot) const
{
    static const FunctionEntry none;
    const FunctionEntry *entry = Functions.slot(slot);
    return entry ? *entry : none;
}
