/*
 * Holds Browser's engine-independent helpers: log-safe addresses, address parsing and header
 * splitting. The constructor and destructor add nothing to QObject.
 */
#include "browser.h"

Browser::Browser(QObject *parent)
    : QObject(parent)
{
}

Browser::~Browser() = default;

QString Browser::loggedAddress(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

QUrl Browser::addressOf(const QString &url)
{
    const QUrl parsed(url.trimmed());
    if (!parsed.scheme().isEmpty())
        return parsed;
    return QUrl::fromUserInput(url);
}

QList<QPair<QByteArray, QByteArray>> Browser::headerLines(const QByteArray &headers)
{
    QList<QPair<QByteArray, QByteArray>> result;
    QByteArray normalised = headers;
    // Turning CR into LF makes "A: 1\n\rB: 2" split into two header lines and one empty line,
    // which the colon test drops.
    normalised.replace('\r', '\n');
    for (const QByteArray &line : normalised.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Only the first colon splits, so a value may hold colons; a line starting with a colon
        // has no name.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        if (name.isEmpty())
            continue;
        result.append({name, line.mid(colon + 1).trimmed()});
    }
    return result;
}
