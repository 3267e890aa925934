#include "html_cleanup.h"

#include "ansi_text.h"

void ReplaceAll(QByteArray &text, QByteArrayView find, QByteArrayView replacement)
{
    if (find.isEmpty())
        return;
    qsizetype at = text.indexOf(find);
    if (at < 0)
        return;
    QByteArray result;
    result.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        result.append(text.constData() + from, at - from);
        result.append(replacement);
        from = at + find.size();
        at = text.indexOf(find, from);
    }
    result.append(text.constData() + from, text.size() - from);
    text = std::move(result);
}

QByteArray StripRanges(const QByteArray &text, QByteArrayView start, QByteArrayView end)
{
    if (start.isEmpty())
        return Ansi::trimmed(text);
    QByteArray result;
    result.reserve(text.size());
    qsizetype from = 0;
    const qsizetype size = text.size();
    while (from < size) {
        const qsizetype at = text.indexOf(start, from);
        if (at < 0)
            break;
        const qsizetype searchFrom = at + start.size() + 1;
        const qsizetype close = searchFrom < size ? text.indexOf(end, searchFrom) : -1;
        if (close < 0) {
            result.append(text.constData() + from, at - from);
            from = at; // the unclosed range and the rest stay
            break;
        }
        result.append(text.constData() + from, at - from);
        from = close + end.size();
    }
    if (from < size)
        result.append(text.constData() + from, size - from);
    return Ansi::trimmed(result);
}

QByteArray RemoveSpanTags(const QByteArray &text)
{
    constexpr QByteArrayView span("<span");
    QByteArray result;
    result.reserve(text.size());
    qsizetype from = 0;
    const qsizetype size = text.size();
    while (from < size) {
        const qsizetype at = text.indexOf(span, from);
        if (at < 0)
            break;
        const qsizetype close = text.indexOf('>', at + span.size());
        result.append(text.constData() + from, at - from);
        if (close < 0) {
            from = at;
            break;
        }
        from = close + 1;
    }
    if (from < size)
        result.append(text.constData() + from, size - from);
    return result;
}

void MarkFirstTable(QByteArray &text)
{
    constexpr QByteArrayView table("<table ");
    const qsizetype at = text.indexOf(table);
    if (at >= 0)
        text.insert(at + table.size(), " id=dat ");
}

QByteArray CleanUpHtml(QByteArray text)
{
    text = StripRanges(text, "<html", ">");
    text = StripRanges(text, "<meta", ">");
    ReplaceAll(text, "<head>", "");
    ReplaceAll(text, "</head>", "");
    ReplaceAll(text, "</html>", "");
    text = StripRanges(text, "<title>", "</title>");
    text = StripRanges(text, "<xml>", "</xml>");
    text = StripRanges(text, "<!--[if", "]>");
    text = StripRanges(text, "<![", ">");
    text = StripRanges(text, "<![if", "]>");
    text = StripRanges(text, "<!--[", "]>");
    text = StripRanges(text, "<!--", "-->");
    ReplaceAll(text, "class=msonormal", "");
    ReplaceAll(text, "class=msotablegrid", "");
    ReplaceAll(text, "style='mso-bidi-font-weight:normal'", "");
    text = StripRanges(text, "<span", ">");
    text = RemoveSpanTags(text);
    MarkFirstTable(text);
    ReplaceAll(text, "\r\n\r\n", "\r\n");
    return text;
}
