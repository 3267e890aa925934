#include "page_decoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace PageDecoding {

namespace {

// Labels that browsers read as a wider code page than their name says (the
// WHATWG encoding table): a "gb2312" page really holds GBK, and ICU's strict
// GB2312 would garble the characters GBK added.
QByteArray browserCharsetName(QByteArray label)
{
    label = label.trimmed().toLower();
    static const char *const gbkLabels[] = {"gb2312", "gb_2312", "gb_2312-80", "chinese",
                                            "csgb2312", "csiso58gb231280", "iso-ir-58",
                                            "x-gbk", "gbk", "cp936", "ms936", "windows-936"};
    for (const char *gbk : gbkLabels) {
        if (label == gbk)
            return "GBK";
    }
    if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii")
        return "windows-1252";
    return label;
}

bool decodeWith(const QByteArray &charset, const QByteArray &body, QString *text)
{
    if (charset.isEmpty())
        return false;
    QStringDecoder decoder(browserCharsetName(charset).constData(),
                           QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    *text = decoder.decode(body);
    return true;
}

} // namespace

QByteArray charsetOfContentType(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray value = p.mid(8).trimmed();
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                value = value.mid(1, value.size() - 2);
            return value.toLower();
        }
    }
    return {};
}

QByteArray charsetOfHtmlMeta(const QByteArray &page)
{
    // Browsers look only at the first kilobyte or so for the declaration.
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta[^>]*charset\s*=\s*["']?\s*([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(page.left(2048));
    const QRegularExpressionMatch m = meta.match(head);
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

QString decode(const QByteArray &body, const QByteArray &contentType, bool html)
{
    // A byte order mark outranks every declaration, as in browsers.
    if (const auto bom = QStringConverter::encodingForData(body)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(body);
    }
    QString text;
    if (decodeWith(charsetOfContentType(contentType), body, &text))
        return text;
    if (html && decodeWith(charsetOfHtmlMeta(body), body, &text))
        return text;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    if (decodeWith("GBK", body, &text))
        return text;
    return QString::fromLatin1(body);
}

bool isHtml(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray type = contentType.split(';').constFirst().trimmed().toLower();
    if (type.contains("html") || type.contains("xml"))
        return true;
    if (type.startsWith("text/"))
        return false;
    // No type (file pages) or a type that is no text: look at the first character.
    // Byte order marks and the zero bytes of UTF-16 are passed over.
    for (char c : body.left(512)) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'
            || c == '\xEF' || c == '\xBB' || c == '\xBF' || c == '\xFE' || c == '\xFF')
            continue;
        return c == '<';
    }
    return false;
}

} // namespace PageDecoding
