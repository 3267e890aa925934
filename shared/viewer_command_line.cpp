/*
 * Builds the argument lists that start the viewer and parses them back, trying the target form
 * first.
 */
#include "viewer_command_line.h"

#include "function_list.h"

namespace ViewerCommandLine {

QStringList forFunction(const QString &slotText, const QString &caption)
{
    return {QLatin1Char('0') + slotText, caption};
}

QStringList forTarget(const QString &userId, const QString &caption, const QString &target)
{
    return {userId, caption, target};
}

namespace {

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    // Because this is checked first, a list ending in "?" or "&" is a target even when its first
    // part looks like a slot.
    if (arguments.size() >= 3
        && (arguments.last().endsWith(QLatin1Char('?')) || arguments.last().endsWith(QLatin1Char('&')))) {
        parsed.kind = Parsed::Kind::Target;
        parsed.userId = arguments.first();
        // Caption pieces between the id and the target are joined with single blanks.
        parsed.caption = arguments.mid(1, arguments.size() - 2).join(QLatin1Char(' '));
        parsed.target = arguments.last();
        return parsed;
    }
    const QString first = arguments.value(0);
    if (first.size() < 2 || first.at(0) != u'0' || !allDigits(first))
        return parsed;
    // "007" gives 7. A digit run too long for int makes toInt return 0, which the range check
    // rejects.
    const int slot = first.mid(1).toInt();
    if (slot < 1 || slot > FunctionSlotCount)
        return parsed;
    parsed.kind = Parsed::Kind::Function;
    parsed.slot = slot;
    parsed.caption = arguments.mid(1).join(QLatin1Char(' '));
    return parsed;
}

} // namespace ViewerCommandLine
