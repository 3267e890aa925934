/*
 * Splits Calendo's argument into its online flag and login query, and appends the query to the
 * schedule address in ANSI bytes.
 */
#include "calendo_argument.h"

#include "ansi_text.h"

std::optional<CalendoArgument> CalendoArgument::parse(const QString &argument)
{
    // "1userid=a&password=b" gives online true and the query "userid=a&password=b".
    if (argument.isEmpty() || (argument.at(0) != u'0' && argument.at(0) != u'1'))
        return std::nullopt;
    const QString query = argument.mid(1);
    for (const QChar c : query) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                             || (c >= u'0' && c <= u'9') || c == u'=' || c == u'&';
        if (!allowed)
            return std::nullopt;
    }
    return CalendoArgument{argument.at(0) == u'1', query.toLatin1()};
}

QByteArray scheduleAddress(const QString &serverAddress, const QByteArray &loginQuery)
{
    return Ansi::fromUnicode(serverAddress) + SchedulePage + '?' + loginQuery;
}
