#pragma once
// The rows of the function customization grid and the table a save makes of
// them. Row n stands for slot n. A free slot between slots in use keeps a row
// of its own (with no name), so a list with gaps shows every function at its
// own slot and a save keeps every slot where the user left it.
#include "function_list.h"

#include <QList>
#include <QString>

#include <optional>

class AgentHost;

struct FunctionGridRow {
    QString section;   // "名称": fixed
    QString caption;   // "标题"
    QString valid;     // "是否显示", decimal
    QString position;  // "显示位置", decimal

    bool isFreeSlot() const { return section.isEmpty(); }
    bool operator==(const FunctionGridRow&) const = default;
};

// Rows for slots 1 to the last slot in use (none when no slot is in use).
QList<FunctionGridRow> functionGridRows(const AgentHost& host);
QList<FunctionGridRow> functionGridRows(const std::array<FunctionEntry, FunctionSlotCount>& entries);

// A cell that does not hold a whole number; row and column count as in the
// grid (row 1 is the first slot, column 2 "是否显示", column 3 "显示位置").
struct FunctionGridError {
    int row = 0;
    int column = 0;
    QString text;
};

// Slot i takes row i: a named row becomes a slot in use with its title and
// numbers, a row without a name a free slot; slots beyond the rows are free.
// Path and UsedNum are not carried (the save does not write them). nullopt
// with *error set when a number cell of a named row is not a whole number.
std::optional<FunctionList> functionTableFromRows(const QList<FunctionGridRow>& rows,
                                                  FunctionGridError* error);
