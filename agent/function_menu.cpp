/*
 * Maintains the function items of the tray menu. One fixed, hidden B<slot> action exists per slot.
 * A<slot> actions are created in the submenu at each build. FunctionMenuLayout::of decides
 * placement, and apply makes the actions match that decision. build serialises rebuild requests
 * that arrive while the message pump runs. Chosen items are reported through functionChosen, and
 * the slot is read back from the item's object name.
 */
#include "function_menu.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(lcFunctionMenu, "nimbra.menu.functions")

namespace {

constexpr int MaxSlotChars = 10;

// A single '&' would be taken as a mnemonic marker, so it is doubled for display only.
QString shownCaption(const QString &caption)
{
    QString text = caption;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void setCaption(QAction *item, const QString &caption)
{
    item->setText(shownCaption(caption));
    // The raw caption goes into data, so captionOf can return it without undoing the doubling.
    item->setData(caption);
}

} // namespace

FunctionMenuLayout FunctionMenuLayout::of(const FunctionList &list)
{
    FunctionMenuLayout layout;
    // The tool items appear only for the exact value 1. A value of 2, for example, hides them.
    layout.docToHtml = list.docToHtmlItem == 1;
    layout.schedule = list.scheduleItem == 1;
    layout.customize = list.customizeItem == 1;
    layout.toolSeparator = layout.docToHtml || layout.schedule;
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        const FunctionEntry &entry = *list.slot(n);
        if (!entry.inUse() || entry.valid == 0)
            continue;
        (entry.position == 0 ? layout.mainItems : layout.submenuItems).append({n, entry.caption});
    }
    layout.submenu = !layout.submenuItems.isEmpty();
    layout.settingsSeparator = layout.submenu;
    return layout;
}

FunctionMenu::FunctionMenu(QMenu *popup, QAction *settingsSeparator, QAction *statusMenu,
                           QAction *exitItem, QObject *parent)
    : QObject(parent)
    , settingsSeparator(settingsSeparator)
{
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        auto *item = new QAction(popup);
        item->setObjectName(QStringLiteral("B%1").arg(n));
        item->setVisible(false);
        // Each B item is placed before settingsSeparator in slot order, so B1 to B25 keep fixed
        // places. The submenu and tool items inserted later all follow them.
        popup->insertAction(settingsSeparator, item);
        connect(item, &QAction::triggered, this, [this, item] { emit functionChosen(item); });
        functionItems[n - 1] = item;
    }

    moreMenu = new QMenu(QStringLiteral("更多功能..."), popup);
    moreMenu->setObjectName(QStringLiteral("moreMenu"));
    moreMenu->menuAction()->setObjectName(QStringLiteral("moreMenu"));
    moreMenu->menuAction()->setVisible(false);
    popup->insertMenu(settingsSeparator, moreMenu);

    toolSeparator = new QAction(popup);
    toolSeparator->setObjectName(QStringLiteral("toolSeparator"));
    toolSeparator->setSeparator(true);
    popup->insertAction(settingsSeparator, toolSeparator);

    // Captures popup by reference. The helper is used only inside the constructor.
    const auto tool = [&](const char *name, const QString &caption, QAction *before) {
        auto *item = new QAction(caption, popup);
        item->setObjectName(QLatin1String(name));
        popup->insertAction(before, item);
        return item;
    };
    documentToolItem = tool("documentToolItem", QStringLiteral("DOC转换HTML辅助工具"), settingsSeparator);
    scheduleItem = tool("scheduleItem", QStringLiteral("个人日程安排"), settingsSeparator);
    customizeItem = tool("customizeItem", QStringLiteral("功能自定义"), statusMenu);
    aboutItem = tool("aboutItem", QStringLiteral("关于本系统..."), exitItem);

    // Until the first build nothing of the table is shown.
    for (QAction *item : {toolSeparator, documentToolItem, scheduleItem, customizeItem, settingsSeparator})
        item->setVisible(false);
}

QAction *FunctionMenu::functionItem(int slot) const
{
    return slot >= 1 && slot <= FunctionSlotCount ? functionItems[slot - 1] : nullptr;
}

QList<QAction *> FunctionMenu::submenuActions() const
{
    return moreMenu->actions();
}

QString FunctionMenu::slotText(const QAction *item)
{
    // Drops the first letter and keeps up to 10 characters, so "B12" gives "12" and "A7" gives
    // "7".
    return item->objectName().mid(1, MaxSlotChars);
}

int FunctionMenu::slotOf(const QAction *item)
{
    bool ok = false;
    const int slot = slotText(item).toInt(&ok, 10);
    // A name that is not a number, including the empty name given to retired submenu items, yields
    // 0.
    return ok ? slot : 0;
}

QString FunctionMenu::captionOf(const QAction *item)
{
    return item->data().isValid() ? item->data().toString() : item->text();
}

void FunctionMenu::build(const FunctionList &list, const std::function<void()> &pump)
{
    // m_pending is overwritten by each nested request. If builds B and C both arrive while A runs,
    // C is applied after A and B never is.
    if (m_building) {
        // Asked for from inside a pump: the newest table wins once this build is done.
        m_pending = list;
        m_buildAgain = true;
        return;
    }
    m_building = true;
    FunctionList current = list;
    for (;;) {
        m_buildAgain = false;
        // Repeats until a pass finishes with no new request from inside its pumps.
        apply(current, pump);
        if (!m_buildAgain)
            break;
        current = m_pending;
    }
    m_building = false;
}

void FunctionMenu::apply(const FunctionList &list, const std::function<void()> &pump)
{
    const auto serve = [&pump] {
        if (pump)
            pump();
    };
    const FunctionMenuLayout layout = FunctionMenuLayout::of(list);

    documentToolItem->setVisible(layout.docToHtml);
    scheduleItem->setVisible(layout.schedule);
    customizeItem->setVisible(layout.customize);
    toolSeparator->setVisible(layout.toolSeparator);

    // The 25 pump calls come before any item is shown, which lets queued messages run while the
    // menu is still empty.
    for (QAction *item : functionItems) {
        serve();
        item->setVisible(false);
    }

    // Last to first, as the items are destroyed. Later, not at once: the build may run
    // inside the click handler of one of them.
    const QList<QAction *> old = moreMenu->actions();
    for (auto it = old.crbegin(); it != old.crend(); ++it) {
        // Clearing the name makes slotOf return 0 for an item that is still being handled after
        // its removal.
        moreMenu->removeAction(*it);
        (*it)->setObjectName(QString());
        (*it)->deleteLater();
    }

    // For an offered slot, pump runs before and after it. Every other slot gets one call, after.
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        const FunctionEntry &entry = *list.slot(n);
        if (entry.inUse() && entry.valid != 0) {
            serve();
            if (entry.position == 0) {
                QAction *item = functionItems[n - 1];
                setCaption(item, entry.caption);
                item->setVisible(true);
            } else {
                auto *item = new QAction(moreMenu);
                item->setObjectName(QStringLiteral("A%1").arg(n));
                setCaption(item, entry.caption);
                moreMenu->addAction(item);
                connect(item, &QAction::triggered, this, [this, item] { emit functionChosen(item); });
            }
        }
        serve();
    }

    // Read from the submenu itself, so the submenu and the separator below it are visible exactly
    // when items were added.
    const bool hasSubmenu = !moreMenu->actions().isEmpty();
    moreMenu->menuAction()->setVisible(hasSubmenu);
    settingsSeparator->setVisible(hasSubmenu);
    qCInfo(lcFunctionMenu) << "menu built:" << layout.mainItems.size() << "in the menu,"
                           << moreMenu->actions().size() << "under" << moreMenu->title();
}

void FunctionMenu::setOnline(bool online)
{
    // Only the items that exist now are changed. Submenu items created by a later build are not
    // touched by this call.
    for (QAction *item : functionItems)
        item->setEnabled(online);
    for (QAction *item : moreMenu->actions())
        item->setEnabled(online);
}
