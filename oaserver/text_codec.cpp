/*
 * Converts between QString and the GBK or UTF-8 bytes that pages and clients use. It also parses
 * form-encoded text into an ordered list of decoded byte pairs, where a lookup returns the first
 * match.
 */
#include "text_codec.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace oaserver {

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray toGbkHtml(const QString &html)
{
    QStringEncoder encoder("GBK");
    QByteArray whole = encoder.encode(html);
    // The whole text is tried in one pass; the slower per-character path runs only when some
    // character fails.
    if (!encoder.hasError())
        return whole;
    // Rare path: encode character by character and write the misfits as entities.
    QByteArray out;
    out.reserve(html.size() * 2);
    for (qsizetype i = 0; i < html.size(); ++i) {
        // A surrogate pair is encoded as one piece, so a character outside the BMP becomes a
        // single entity: U+20000 is written as &#131072;.
        qsizetype len = (html.at(i).isHighSurrogate() && i + 1 < html.size()) ? 2 : 1;
        QStringView piece = QStringView(html).mid(i, len);
        QStringEncoder one("GBK");
        QByteArray bytes = one.encode(piece);
        if (one.hasError()) {
            char32_t cp = len == 2 ? QChar::surrogateToUcs4(html.at(i), html.at(i + 1))
                                   : html.at(i).unicode();
            out += "&#" + QByteArray::number(uint(cp)) + ';';
        } else {
            out += bytes;
        }
        // Steps over the low surrogate already consumed.
        i += len - 1;
    }
    return out;
}

QString decodeClientText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Any UTF-8 decoding error makes the whole byte string be decoded again as GBK.
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.decode(bytes);
}

QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

FormFields::FormFields(const QByteArray &encoded)
{
    add(encoded);
}

void FormFields::add(const QByteArray &encoded)
{
    for (const QByteArray &item : encoded.split('&')) {
        if (item.isEmpty())
            continue;
        qsizetype eq = item.indexOf('=');
        // An item without '=' gives the whole item as key and an empty value. Duplicate keys are
        // all kept, in order.
        QByteArray key = eq < 0 ? item : item.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        pairs_.append({QByteArray::fromPercentEncoding(key), QByteArray::fromPercentEncoding(value)});
    }
}

bool FormFields::has(const QByteArray &key) const
{
    for (const auto &p : pairs_)
        if (p.first == key)
            return true;
    return false;
}

QByteArray FormFields::raw(const QByteArray &key) const
{
    for (const auto &p : pairs_)
        if (p.first == key)
            return p.second;
    return {};
}

QString FormFields::text(const QByteArray &key) const
{
    return decodeClientText(raw(key));
}

QByteArray queryOf(const std::string &target)
{
    auto q = target.find('?');
    if (q == std::string::npos)
        return {};
    // Everything after the first '?' is returned as it stands.
    return QByteArray::fromStdString(target.substr(q + 1));
}

} // namespace oaserver
