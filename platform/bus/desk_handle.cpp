/*
 * Converts handles to and from their "service path" text form, and cuts copy-data bytes at the
 * first zero byte.
 */
#include "desk_handle.h"

#include <QStringList>

QString DeskHandle::toString() const
{
    return service + QLatin1Char(' ') + path;
}

DeskHandle DeskHandle::fromString(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // For example, ":1.42 /a/w3" gives service ":1.42" and path "/a/w3"; any other number of words
    // yields a null handle.
    if (parts.size() != 2)
        return {};
    return {parts.at(0), parts.at(1)};
}

QByteArray DeskCopyData::text() const
{
    const qsizetype end = data.indexOf('\0');
    return end < 0 ? data : data.left(end);
}
