/*
 * Builds the rows of the function customization grid from the slot table and turns edited rows
 * back into a table. A row's index is its slot's index, so free slots between used ones keep empty
 * rows, and the reverse conversion puts each named row back at the same slot. Number cells are
 * parsed as whole numbers, and the first cell that is not one stops the conversion.
 */
#include "function_grid.h"

#include "agent_host.h"
#include "ansi_text.h"
#include "ini_file.h"

QList<FunctionGridRow> functionGridRows(const std::array<FunctionEntry, FunctionSlotCount>& entries)
{
    // Finds the highest slot in use so trailing free slots get no rows. With slots 2 and 5 in use,
    // last is 5 and rows 1, 3 and 4 come out empty.
    int last = 0;
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        if (entries[n - 1].inUse())
            last = n;
    }
    QList<FunctionGridRow> rows;
    for (int n = 1; n <= last; ++n) {
        const FunctionEntry& e = entries[n - 1];
        if (e.inUse())
            rows.append(FunctionGridRow{e.section, e.caption, QString::number(e.valid), QString::number(e.position)});
        else
            rows.append(FunctionGridRow{});
    }
    return rows;
}

QList<FunctionGridRow> functionGridRows(const AgentHost& host)
{
    std::array<FunctionEntry, FunctionSlotCount> entries;
    for (int n = 1; n <= FunctionSlotCount; ++n)
        entries[n - 1] = host.functionEntry(n);
    return functionGridRows(entries);
}

namespace {
std::optional<qint32> cellNumber(const QString& cell)
{
    bool ok = false;
    // Trims the cell and parses its ANSI form with the INI file's integer parser, so a cell is
    // read the same way the list file is.
    const qint32 value = IniFile::parseInteger(Ansi::fromUnicode(cell.trimmed()), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}
}  // namespace

std::optional<FunctionList> functionTableFromRows(const QList<FunctionGridRow>& rows,
                                                  FunctionGridError* error)
{
    FunctionList table;
    // Rows past FunctionSlotCount are ignored, and slots past the last row keep the default entry
    // of the fresh table.
    for (int i = 0; i < rows.size() && i < FunctionSlotCount; ++i) {
        const FunctionGridRow& row = rows[i];
        if (row.isFreeSlot())
            continue;
        FunctionEntry& e = table.entries[i];
        e.section = row.section;
        e.caption = row.caption;
        const std::optional<qint32> valid = cellNumber(row.valid);
        const std::optional<qint32> position = cellNumber(row.position);
        if (!valid || !position) {
            if (error)
                *error = {i + 1, valid ? 3 : 2, valid ? row.position : row.valid};
            return std::nullopt;
        }
        e.valid = *valid;
        e.position = *position;
    }
    return table;
}
