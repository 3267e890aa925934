#pragma once
// The function part of the agent's tray menu: one item per slot for the functions of the
// main menu (named B1 ... B25), the "更多功能..." submenu with its run-time items (named
// A<slot>), and the tool items (document tool and schedule with a separator above them,
// function customization, About). The item names carry the slot a chosen item stands
// for. The menu frame (the OA logins, "最新消息", the settings and exit items) belongs to
// the agent window; this class fits its items into that frame and rebuilds them from the
// function table.
#include "function_list.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMenu;

// What the menu shows for one function table: the placement rules, apart from any menu.
struct FunctionMenuLayout
{
    struct Item
    {
        int slot = 0; // 1 ... 25
        QString caption;
    };
    QList<Item> mainItems;    // B<slot>, in slot order
    QList<Item> submenuItems; // A<slot> under moreMenu, in slot order
    bool docToHtml = false;   // documentToolItem
    bool schedule = false;    // scheduleItem
    bool customize = false;   // customizeItem
    bool toolSeparator = false;     // toolSeparator
    bool submenu = false;           // moreMenu
    bool settingsSeparator = false; // follows the submenu, whatever the flags say

    // A function is offered when its slot is in use and valid is not 0; position 0 puts
    // it in the main menu at its slot's place, anything else in the submenu.
    static FunctionMenuLayout of(const FunctionList &list);
};

class FunctionMenu : public QObject
{
    Q_OBJECT
public:
    // The items go into popup around the frame's items: the function and tool items
    // before settingsSeparator, customizeItem before the status submenu, aboutItem before
    // exitItem.
    FunctionMenu(QMenu *popup, QAction *settingsSeparator, QAction *statusMenu, QAction *exitItem,
                 QObject *parent = nullptr);

    // Rebuilds the items from the table. pump serves pending window messages: before each B<n> is hidden,
    // and before and after each slot that is offered. A build asked for while one runs
    // (from inside pump) runs once the current one has ended.
    void build(const FunctionList &list, const std::function<void()> &pump = {});

    // The function items and every item of the submenu follow the online state.
    void setOnline(bool online);

    // The slot a function item names: the characters after the item name's first letter
    // (at most 10), read as a decimal number; 0 when they are no number.
    static QString slotText(const QAction *item);
    static int slotOf(const QAction *item);
    // The function's caption as the table gave it (the menu shows "&" doubled, as it would
    // otherwise take it for a hot-key mark).
    static QString captionOf(const QAction *item);

    QAction *functionItem(int slot) const; // slot 1 ... 25
    QList<QAction *> submenuActions() const;

    std::array<QAction *, FunctionSlotCount> functionItems{};
    QMenu *moreMenu = nullptr;
    QAction *toolSeparator = nullptr;
    QAction *documentToolItem = nullptr;
    QAction *scheduleItem = nullptr;
    QAction *customizeItem = nullptr;
    QAction *aboutItem = nullptr;
    QAction *settingsSeparator = nullptr;

signals:
    // A function item (B<n> or A<n>) was chosen.
    void functionChosen(QAction *item);

private:
    void apply(const FunctionList &list, const std::function<void()> &pump);

    bool m_building = false;
    bool m_buildAgain = false;
    FunctionList m_pending;
};
