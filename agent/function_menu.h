#pragma once
// The function part of the agent's pop-up menu: the items B1 ... B25 for the functions of
// the main menu, the "更多功能..." submenu N19 with its run-time items A<n>, and the tool
// items (DOCHTML1, N9 with the separator N10 above them, N6, N11). The menu frame
// (the OA logins, "最新消息", the settings and exit items) belongs to the main window;
// this class fits its items into that frame and rebuilds them from the function table.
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
    QList<Item> submenuItems; // A<slot> under N19, in slot order
    bool docToHtml = false;   // DOCHTML1
    bool schedule = false;    // N9
    bool customize = false;   // N6
    bool toolSeparator = false;     // N10
    bool submenu = false;           // N19
    bool settingsSeparator = false; // N5 follows N19, whatever the flags say

    // A function is offered when its slot is in use and valid is not 0; position 0 puts
    // it in the main menu at its slot's place, anything else in the submenu.
    static FunctionMenuLayout of(const FunctionList &list);
};

class FunctionMenu : public QObject
{
    Q_OBJECT
public:
    // The items go into popup around the frame's items: the function and tool items
    // before settingsSeparator (N5), N6 after n1 (before the status submenu n20), N11
    // before exitItem (N3).
    FunctionMenu(QMenu *popup, QAction *settingsSeparator, QAction *n20, QAction *exitItem,
                 QObject *parent = nullptr);

    // BuildFunctionMenu. pump serves pending window messages: before each B<n> is hidden,
    // and before and after each slot that is offered. A build asked for while one runs
    // (from inside pump) runs once the current one has ended.
    void build(const FunctionList &list, const std::function<void()> &pump = {});

    // B1 ... B25 and every item of N19 follow the online state.
    void setOnline(bool online);

    // The slot a function item names: the characters after the item name's first letter
    // (at most 10), read as a decimal number; 0 when they are no number.
    static QString slotText(const QAction *item);
    static int slotOf(const QAction *item);
    // The function's caption as the table gave it (the menu shows "&" doubled, as it would
    // otherwise take it for a hot-key mark).
    static QString captionOf(const QAction *item);

    QAction *B(int slot) const; // slot 1 ... 25
    QList<QAction *> submenuActions() const;

    std::array<QAction *, FunctionSlotCount> functionItems{};
    QMenu *N19 = nullptr;
    QAction *N10 = nullptr;
    QAction *DOCHTML1 = nullptr;
    QAction *N9 = nullptr;
    QAction *N6 = nullptr;
    QAction *N11 = nullptr;
    QAction *settingsSeparator = nullptr; // N5

signals:
    // A function item (B<n> or A<n>) was chosen.
    void functionChosen(QAction *item);

private:
    void apply(const FunctionList &list, const std::function<void()> &pump);

    bool m_building = false;
    bool m_buildAgain = false;
    FunctionList m_pending;
};
