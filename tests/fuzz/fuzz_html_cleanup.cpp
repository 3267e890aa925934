// The clean-up of saved office HTML on any text. The in-place single-pass
// routines give what the plain reading of their rules gives, and the whole
// clean-up never makes a text longer than its one insertion.
#include "ansi_text.h"
#include "fuzz_support.h"
#include "html_cleanup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

// The rule of stripRanges read plainly, with a copy per range.
QByteArray stripPlainly(const QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    if (start.isEmpty())
        return Ansi::trimmed(text);
    QByteArray out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(start, from);
        if (at < 0)
            break;
        const qsizetype searchFrom = at + start.size() + 1;
        const qsizetype close = searchFrom <= text.size() ? text.indexOf(end, searchFrom) : -1;
        if (close < 0)
            break;
        out += text.mid(from, at - from);
        from = close + end.size();
    }
    out += text.mid(from);
    return Ansi::trimmed(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const QByteArray cleaned = cleanUpHtml(input);
    FUZZ_CHECK(cleaned.size() <= input.size() + 8);

    const QList<QByteArray> part = Fuzz::parts(input, 3);
    const QByteArray &text = part[0];
    const QByteArray find = part[1].left(16);
    const QByteArray with = part[2].left(16);

    QByteArray replaced = text;
    replaceAll(replaced, find, with);
    FUZZ_CHECK(find.isEmpty() ? replaced == text : replaced == QByteArray(text).replace(find, with));

    QByteArray stripped = text;
    stripRanges(stripped, find, with);
    FUZZ_CHECK(stripped == stripPlainly(text, find, with));

    QByteArray marked = text;
    markFirstTable(marked);
    FUZZ_CHECK(marked.size() == text.size() + (text.contains("<table ") ? 8 : 0));
    return 0;
}
