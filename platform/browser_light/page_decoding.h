#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of an answer into the text a browser would show, the way a
// browser picks the character set: a byte order mark first, then the Content-Type
// header's charset, then the page's own <meta> charset, then UTF-8 when the bytes
// are valid UTF-8, and GBK otherwise (the code page the OA pages were written in).
namespace PageDecoding {

// The charset parameter of a Content-Type value, lower case; empty when absent.
QByteArray charsetOfContentType(const QByteArray &contentType);
// The charset a <meta> element near the top of an HTML page names; empty when none.
QByteArray charsetOfHtmlMeta(const QByteArray &page);
// Decodes body with the first usable charset of the rule above.
QString decode(const QByteArray &body, const QByteArray &contentType, bool html);
// True when the answer is to be laid out as HTML rather than as plain text.
bool isHtml(const QByteArray &contentType, const QByteArray &body);

} // namespace PageDecoding
