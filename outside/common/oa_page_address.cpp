/*
 * Builds the GBK address of an OA page with the login query appended.
 */
#include "oa_page_address.h"

#include "ansi_text.h"
#include "server_requests.h"

std::optional<QByteArray> oaPageAddress(const CompanionCredentials &login, const QString &page,
                                        const QDateTime &now)
{
    const std::optional<QByteArray> query = ServerRequests::loginQuery(login.userId, login.password, now);
    if (!query)
        return std::nullopt;
    QByteArray address = Ansi::fromUnicode(login.serverAddress) + Ansi::fromUnicode(page);
    // "a.jsp" gets "?", "a.jsp?x=1" gets "&", and "a.jsp?" or "a.jsp?x=1&" take the query
    // directly.
    if (!page.endsWith(QLatin1Char('?')) && !page.endsWith(QLatin1Char('&')))
        address += page.contains(QLatin1Char('?')) ? '&' : '?';
    return address + *query;
}
