#pragma once
// Byte-level helpers for a peer that speaks the ANSI code page of the original
// platform: pages go out as GBK, clients send raw GBK (or, from Qt clients,
// percent-encoded UTF-8), and digests are taken over GBK bytes.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace oaserver {

// GBK bytes of a plain text (characters GBK lacks become '?').
QByteArray toGbk(const QString &text);
// GBK bytes of an HTML text: characters GBK lacks become numeric entities, so
// nothing an uploader wrote is lost on a GBK page.
QByteArray toGbkHtml(const QString &html);
// Bytes from a client: valid UTF-8 is read as UTF-8, anything else as GBK.
QString decodeClientText(const QByteArray &bytes);

QString htmlEscape(const QString &text);

// Lower-case MD5 hex of the bytes.
QByteArray md5Hex(const QByteArray &bytes);

// A form body or query as the suite sends it: pairs split at '&' and the first
// '=', %XX decoded, '+' kept as it is (the clients never encode a blank as '+').
class FormFields {
public:
    FormFields() = default;
    explicit FormFields(const QByteArray &encoded);
    void add(const QByteArray &encoded);
    bool has(const QByteArray &key) const;
    QByteArray raw(const QByteArray &key) const;  // first value, decoded bytes
    QString text(const QByteArray &key) const;    // first value as text
    const QList<QPair<QByteArray, QByteArray>> &pairs() const { return pairs_; }

private:
    QList<QPair<QByteArray, QByteArray>> pairs_;
};

// The query part of a request target ("" when there is none).
QByteArray queryOf(const std::string &target);

} // namespace oaserver
