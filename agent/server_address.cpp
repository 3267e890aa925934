/*
 * Normalises, checks and compares the server addresses a user types.
 */
#include "server_address.h"

#include <QUrl>

QString normalizedServerAddress(const QString& typed)
{
    QString address = typed.trimmed();
    if (!address.isEmpty() && !address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

bool isUsableServerAddress(const QString& address)
{
    for (const QChar c : address) {
        if (c.isSpace())
            return false;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool isSameServer(const QString& a, const QString& b)
{
    const QUrl ua(a.trimmed());
    const QUrl ub(b.trimmed());
    // Only the first host is checked for emptiness; an empty second host then fails the
    // case-insensitive host comparison.
    if (!ua.isValid() || !ub.isValid() || ua.host().isEmpty())
        return false;
    const QString scheme = ua.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == ub.scheme().toLower() && ua.host().compare(ub.host(), Qt::CaseInsensitive) == 0
           && ua.port(defaultPort) == ub.port(defaultPort);
}
