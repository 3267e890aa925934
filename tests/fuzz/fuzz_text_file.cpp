// Reading back a saved HTML file, and the GBK conversion, on any bytes. The
// line reading gives what its rule read plainly gives; a text converted to
// Unicode and back is stable from then on; the case changes touch letters only.
#include "ansi_text.h"
#include "fuzz_support.h"
#include "text_file.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

// Lines end at CR, an LF right after it belongs to the line end, Ctrl+Z ends the text.
QByteArray linesPlainly(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.left(bytes.indexOf('\x1A') < 0 ? bytes.size() : bytes.indexOf('\x1A'))
                                  .split('\r');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith('\n'))
            lines[i].remove(0, 1);
    }
    return Ansi::trimmed('\r' + lines.join('\r'));
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString path = Fuzz::scratchPath(QStringLiteral("page.htm"));
    Fuzz::writeFile(path, bytes);
    FUZZ_CHECK(readWholeFile(path) == bytes);
    const std::optional<QByteArray> text = readTextFile(path);
    FUZZ_CHECK(text && *text == linesPlainly(bytes));

    const QString unicode = Ansi::toUnicode(bytes);
    const QByteArray once = Ansi::fromUnicode(unicode);
    FUZZ_CHECK(Ansi::fromUnicode(Ansi::toUnicode(once)) == once);
    FUZZ_CHECK(Ansi::toUnicode(once).size() <= unicode.size());

    const QByteArray lower = Ansi::lowerCase(bytes);
    const QByteArray upper = Ansi::upperCase(bytes);
    FUZZ_CHECK(lower.size() == bytes.size() && upper.size() == bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!isLetter(bytes[i]))
            FUZZ_CHECK(lower[i] == bytes[i] && upper[i] == bytes[i]);
    }
    FUZZ_CHECK(Ansi::lowerCase(upper) == lower);
    const QByteArray trimmed = Ansi::trimmed(bytes);
    FUZZ_CHECK(trimmed.isEmpty() || (quint8(trimmed.front()) > 32 && quint8(trimmed.back()) > 32));
    return 0;
}
