#pragma once

#include <QString>

#include <array>

// The function list file sysclient.ini: which OA functions the agent offers,
// where in its menu, and which of its tool items show. The table mirrors the
// 25 slots fun1 ... fun25 of section "mivomin"; slot numbers are stable names
// for a function (menu items, viewer command lines and viewer requests use them).

inline constexpr int FunctionSlotCount = 25;

struct FunctionEntry
{
    QString section; // empty: the slot is free
    QString caption;
    QString path;
    qint32 position = 0; // 0: main menu; anything else: the "更多功能..." submenu
    qint32 useCount = 0;
    qint32 valid = 0;    // 0 hides the function

    bool inUse() const { return !section.isEmpty(); }
};

struct FunctionList
{
    std::array<FunctionEntry, FunctionSlotCount> entries{}; // slot n at index n - 1
    // Tool items of the menu: only 1 shows an item.
    qint16 docToHtmlItem = 0;
    qint16 scheduleItem = 0;
    qint16 customizeItem = 0;
    QString currentVersion;

    // Slot n, 1 to 25; nullptr for any other number.
    const FunctionEntry *slot(int n) const;
    FunctionEntry *slot(int n);
};

// Reads the table and the menu flags. A flag that reads 2 (also what a missing
// key or a text that is no number gives) is written back as 0 and taken as 0.
// Returns false when the file could not be read; list then holds what the
// defaults give (and the flags were written into a new file).
bool loadFunctionList(const QString &listFile, FunctionList &list);

// The customization save: for each slot its fun<n> key, and for a slot in use
// the valid, caption and position keys of its section, in that order. Nothing
// else in the file changes.
bool saveFunctionCustomization(const QString &listFile, const FunctionList &list);
