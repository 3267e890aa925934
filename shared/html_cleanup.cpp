#include "html_cleanup.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Finds one needle again and again in one text. The search table is built once
// per needle and pass, not once per occurrence.
class Finder
{
public:
    Finder(const char *begin, qsizetype size, QByteArrayView needle)
        : m_begin(begin)
        , m_end(begin + size)
        , m_needle(needle)
#if !defined(__GLIBC__)
        , m_searcher(needle.data(), needle.data() + needle.size())
#endif
    {
    }

    // Position of the first occurrence at or after from, or -1. An empty
    // needle is found right where the search starts.
    qsizetype find(qsizetype from) const
    {
        if (from < 0 || from > m_end - m_begin)
            return -1;
        if (m_needle.isEmpty())
            return from;
        const char *start = m_begin + from;
        const char *hit;
        if (m_needle.size() == 1) {
            hit = static_cast<const char *>(std::memchr(start, m_needle[0], size_t(m_end - start)));
            if (!hit)
                return -1;
        } else {
#if defined(__GLIBC__)
            // The C library's search is several times faster on short needles.
            hit = static_cast<const char *>(
                memmem(start, size_t(m_end - start), m_needle.data(), size_t(m_needle.size())));
            if (!hit)
                return -1;
#else
            hit = std::search(start, m_end, m_searcher);
            if (hit == m_end)
                return -1;
#endif
        }
        return hit - m_begin;
    }

private:
    const char *m_begin;
    const char *m_end;
    QByteArrayView m_needle;
#if !defined(__GLIBC__)
    std::boyer_moore_horspool_searcher<const char *> m_searcher;
#endif
};

// Builds the result over the text itself: what is kept moves towards the
// front, and the write position never passes the read position, so the
// searches ahead always see the original bytes. One pass, no second buffer.
class Compactor
{
public:
    explicit Compactor(QByteArray &text)
        : m_text(text)
        , m_data(text.data())
    {
    }

    void keep(qsizetype from, qsizetype length)
    {
        if (length <= 0)
            return;
        if (m_written != from)
            std::memmove(m_data + m_written, m_data + from, size_t(length));
        m_written += length;
    }

    void put(const QByteArray &bytes)
    {
        std::memcpy(m_data + m_written, bytes.constData(), size_t(bytes.size()));
        m_written += bytes.size();
    }

    // Ends the text after what was kept; with trim, also drops the bytes up to
    // the blank at both ends.
    void finish(bool trim)
    {
        qsizetype begin = 0;
        qsizetype end = m_written;
        if (trim) {
            while (begin < end && quint8(m_data[begin]) <= 32)
                ++begin;
            while (end > begin && quint8(m_data[end - 1]) <= 32)
                --end;
            if (begin > 0)
                std::memmove(m_data, m_data + begin, size_t(end - begin));
        }
        m_text.resize(end - begin);
    }

private:
    QByteArray &m_text;
    char *m_data;
    qsizetype m_written = 0;
};

// Removes every range from start through end, looking for end from skip bytes
// after start. A range without its end is kept with everything after it.
void removeRanges(QByteArray &text, QByteArrayView start, QByteArrayView end, qsizetype skip, bool trim)
{
    if (start.isEmpty()) {
        if (trim) {
            Compactor whole(text);
            whole.keep(0, text.size());
            whole.finish(true);
        }
        return;
    }
    const qsizetype size = text.size();
    Compactor out(text); // detaches before the finders take the data pointer
    const Finder starts(text.constData(), size, start);
    const Finder ends(text.constData(), size, end);
    qsizetype from = 0;
    while (from < size) {
        const qsizetype at = starts.find(from);
        if (at < 0)
            break;
        const qsizetype searchFrom = at + start.size() + skip;
        const qsizetype close = searchFrom <= size ? ends.find(searchFrom) : -1;
        if (close < 0)
            break; // unclosed: this range and the rest stay
        out.keep(from, at - from);
        from = close + end.size();
    }
    out.keep(from, size - from);
    out.finish(trim);
}

} // namespace

void replaceAll(QByteArray &text, QByteArrayView find, QByteArrayView replacement)
{
    if (find.isEmpty() || text.isEmpty())
        return;
    const qsizetype size = text.size();
    const QByteArray with = replacement.toByteArray(); // may not point into text
    if (with.size() <= find.size()) {
        Compactor out(text);
        const Finder finder(text.constData(), size, find);
        qsizetype from = 0;
        for (qsizetype at = finder.find(0); at >= 0; at = finder.find(from)) {
            out.keep(from, at - from);
            out.put(with);
            from = at + find.size();
        }
        out.keep(from, size - from);
        out.finish(false);
        return;
    }
    const Finder finder(text.constData(), size, find);
    qsizetype at = finder.find(0);
    if (at < 0)
        return;
    QByteArray result;
    result.reserve(size);
    qsizetype from = 0;
    for (; at >= 0; at = finder.find(from)) {
        result.append(text.constData() + from, at - from);
        result.append(with);
        from = at + find.size();
    }
    result.append(text.constData() + from, size - from);
    text = std::move(result);
}

void stripRanges(QByteArray &text, QByteArrayView start, QByteArrayView end)
{
    removeRanges(text, start, end, 1, true);
}

void removeSpanTags(QByteArray &text)
{
    removeRanges(text, "<span", ">", 0, false);
}

void markFirstTable(QByteArray &text)
{
    constexpr QByteArrayView table("<table ");
    const qsizetype at = text.indexOf(table);
    if (at >= 0)
        text.insert(at + table.size(), " id=dat ");
}

QByteArray cleanUpHtml(QByteArray text)
{
    stripRanges(text, "<html", ">");
    stripRanges(text, "<meta", ">");
    replaceAll(text, "<head>", "");
    replaceAll(text, "</head>", "");
    replaceAll(text, "</html>", "");
    stripRanges(text, "<title>", "</title>");
    stripRanges(text, "<xml>", "</xml>");
    stripRanges(text, "<!--[if", "]>");
    stripRanges(text, "<![", ">");
    stripRanges(text, "<![if", "]>");
    stripRanges(text, "<!--[", "]>");
    stripRanges(text, "<!--", "-->");
    replaceAll(text, "class=msonormal", "");
    replaceAll(text, "class=msotablegrid", "");
    replaceAll(text, "style='mso-bidi-font-weight:normal'", "");
    stripRanges(text, "<span", ">");
    removeSpanTags(text);
    markFirstTable(text);
    replaceAll(text, "\r\n\r\n", "\r\n");
    return text;
}
