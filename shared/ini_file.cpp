/*
 * Keeps an INI file as a list of lines, each holding its raw bytes, its own line end and what it
 * parses to, so that saving writes every untouched line back byte for byte. The constructor reads
 * the file once: parse strips or decodes a byte-order mark, and splitLines turns the bytes into
 * lines through makeLine. Lookups walk the lines. findSection takes the first header of a name,
 * sectionEnd finds the next header after it, and findKey searches between the two, with names
 * matching case-insensitively in A to Z. Writes edit or insert lines and set m_modified. save
 * refuses when the file was unreadable or a UTF-16 line cannot round-trip through GBK; otherwise
 * it writes serialize() through QSaveFile.
 */
#include "ini_file.h"

#include "ansi_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

// Every warning and note from reading, saving and cleaning up goes to this one category.
Q_LOGGING_CATEGORY(lcIni, "pellaro.ini")

namespace {

// readString cuts both values and defaults to this many bytes, so a cut may split a double-byte
// character.
constexpr qsizetype MaxValueBytes = 2047;

char foldCase(char c)
{
    // Only A to Z are folded, by adding 32 ('A', 0x41, becomes 'a', 0x61); every other byte
    // compares as it is.
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    // Names of different lengths never match, and that also keeps the loop below within both
    // arrays.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only spaces and tabs are dropped, not other whitespace. An all-blank text gives an empty array,
// because begin meets end.
QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// A value ends at its first zero byte, as the profile functions hand it over as
// a zero-terminated text, and at a line break, which would start a line of its own.
QByteArray cutValue(const QByteArray &value)
{
    // For "a\r\nb" the result is "a"; a value that starts with a zero byte becomes empty.
    qsizetype end = 0;
    while (end < value.size() && value[end] != '\r' && value[end] != '\n' && value[end] != '\0')
        ++end;
    return value.left(end);
}

// Where the name of a section header ends. Usually the line ends with its "]",
// and that one counts: a name may hold a plain "]", and the line is GBK text in
// which 117 double-byte characters (筣 is B9 5D) end in the byte of "]", so that
// every name written reads back whole. Otherwise (a comment after the header)
// the name ends at the last "]" that is a character of its own. -1 when there
// is none.
qsizetype sectionNameEnd(const QByteArray &line, qsizetype from)
{
    // Trailing blanks are skipped first, so "[Main]  " still ends at its final "]".
    qsizetype last = line.size();
    while (last > from && isBlank(line[last - 1]))
        --last;
    if (last > from && line[last - 1] == ']')
        return last - 1;
    qsizetype close = -1;
    // Stepping over each lead byte with its trail keeps a "]" that is the second byte of a
    // character from counting. For "[ab] ;x" the result is the index of the "]" after "b".
    for (qsizetype i = from; i < line.size(); ++i) {
        const quint8 c = quint8(line[i]);
        // A lead byte in the last position has no trail, so it is looked at alone.
        if (c >= 0x81 && c <= 0xFE && i + 1 < line.size())
            ++i; // a lead byte takes the next byte with it
        else if (c == ']')
            close = i;
    }
    return close;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    QFile file(path);
    // A missing file reads as an empty one that save may create. One that exists but cannot be
    // opened sets m_unreadable, which makes save refuse.
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists()) {
            m_unreadable = true;
            qCWarning(lcIni) << "cannot read" << path << file.errorString();
        }
        return;
    }
    m_existed = true;
    parse(file.readAll());
}

// Records the encoding for serialize, so a file is written back with the mark it was read with.
void IniFile::parse(const QByteArray &raw)
{
    QByteArray bytes = raw;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // FF FE marks little-endian, FE FF big-endian.
        const bool little = bytes[0] == '\xFF';
        m_encoding = little ? Encoding::Utf16LE : Encoding::Utf16BE;
        // A second mark after the first is text of the file, not to be dropped.
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // sliced(2) drops the first mark, so the decoder sees only what follows it.
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
        // The lines are held as GBK bytes whatever the file's encoding, so lookups and writes work
        // the same; serialize converts them back.
        bytes = Ansi::fromUnicode(text);
        splitLines(bytes);
        // Half a character at the end, or a text the decoder could not read whole,
        // is not the file's text: nothing can write it back.
        m_undecodable = decoder.hasError() || raw.size() % 2 != 0;
        // Lines are checked one by one only when the whole text fails to round-trip through GBK.
        if (!m_undecodable && Ansi::toUnicode(bytes) != text)
            markLossyLines(text);
        return;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        // The three mark bytes are dropped here and put back by serialize; the bytes after them
        // are kept as they are.
        m_encoding = Encoding::Utf8Bom;
        bytes.remove(0, 3);
    }
    splitLines(bytes);
}

// Each of "\r\n", "\n" and "\r" ends a line, and the exact end is stored with it. For "a\r\nb\nc"
// the lines are "a" with "\r\n", "b" with "\n", and "c" with an empty end.
void IniFile::splitLines(const QByteArray &bytes)
{
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        qsizetype endLength = 1;
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            endLength = 2;
        m_lines.append(makeLine(bytes.mid(start, i - start), bytes.mid(i, endLength)));
        // Steps over the "\n" of a "\r\n" pair so that it does not end an empty line of its own.
        i += endLength - 1;
        start = i + 1;
    }
    // Text after the last break becomes a line without an end; a file that ends in a break gets no
    // empty last line.
    if (start < size)
        m_lines.append(makeLine(bytes.mid(start), {}));
}

// The GBK form of a text has its line breaks where the text has them, so the
// lines of both match one for one.
void IniFile::markLossyLines(QStringView text)
{
    // Splits the decoded text with the same break rules as splitLines, so piece n lines up with
    // m_lines[n]. A line is lossy when its GBK bytes decode to something else.
    qsizetype line = 0;
    qsizetype start = 0;
    const auto check = [&](qsizetype end) {
        if (line < m_lines.size()) {
            const QStringView original = text.sliced(start, end - start);
            m_lines[line].lossy = Ansi::toUnicode(m_lines[line].text) != original;
        }
        ++line;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        check(i);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        check(text.size());
    // When the two splits give different counts, the lines cannot be matched, and save then
    // refuses the file.
    if (line != m_lines.size())
        m_undecodable = true;
}

// Blank lines and lines whose first non-blank is ";" stay Other. A "[" starts a Section, and any
// other line with "=" is a Key; the rest stay Other, kept as written but never matched.
IniFile::Line IniFile::makeLine(QByteArray text, QByteArray end)
{
    Line line;
    line.text = std::move(text);
    line.end = std::move(end);
    const QByteArray &t = line.text;
    qsizetype first = 0;
    while (first < t.size() && isBlank(t[first]))
        ++first;
    if (first == t.size() || t[first] == ';')
        return line;
    if (t[first] == '[') {
        qsizetype close = sectionNameEnd(t, first + 1);
        // A header without any "]" takes the rest of the line as its name: "[Main" names Main.
        if (close < 0)
            close = t.size();
        line.kind = LineKind::Section;
        // "  [ Main ] ;c" gives close 9 and the name "Main" once its blanks are trimmed.
        line.name = trimBlanks(t.mid(first + 1, close - first - 1));
        return line;
    }
    // The first "=" splits the line, so a value may hold "=" but a key name cannot.
    const qsizetype equals = t.indexOf('=', first);
    if (equals < 0)
        return line;
    line.kind = LineKind::Key;
    line.name = trimBlanks(t.mid(first, equals - first));
    // The value starts right after "="; blanks and quotes are dealt with only when it is read.
    line.valueStart = equals + 1;
    return line;
}

// Returns the first header with the name, so a later section of the same name is never read or
// written.
qsizetype IniFile::findSection(const QByteArray &section) const
{
    const QByteArray wanted = trimBlanks(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section && sameName(m_lines[i].name, wanted))
            return i;
    }
    return -1;
}

// A section runs to the next header of any name, or to the end of the file; the index returned is
// one past its last line.
qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QByteArray &key) const
{
    // An index of -1 from findSection passes straight through, so callers can chain the two
    // lookups without checking.
    if (header < 0)
        return -1;
    const QByteArray wanted = trimBlanks(key);
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == LineKind::Key && sameName(m_lines[i].name, wanted))
            return i;
    }
    return -1;
}

bool IniFile::hasSection(const QByteArray &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QByteArray &section, const QByteArray &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QByteArray IniFile::readString(const QByteArray &section, const QByteArray &key,
                               const QByteArray &defaultValue) const
{
    const qsizetype index = findKey(findSection(section), key);
    if (index < 0)
        return defaultValue.left(MaxValueBytes);
    const Line &line = m_lines[index];
    // The value is cut at a break or zero byte, then trimmed, then loses one pair of matching
    // quotes: key = "a b"  reads as a b, while "a' stays as it is.
    QByteArray value = trimBlanks(cutValue(line.text.mid(line.valueStart)));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.mid(1, value.size() - 2);
    return value.left(MaxValueBytes);
}

QString IniFile::readText(const QByteArray &section, const QByteArray &key,
                          const QString &defaultValue) const
{
    // The key is checked first, so a missing key gives the caller's QString default.
    if (!hasKey(section, key))
        return defaultValue;
    return Ansi::toUnicode(readString(section, key));
}

// The text is taken as it comes; blanks inside it or a letter after the digits make *ok false.
qint32 IniFile::parseInteger(const QByteArray &text, bool *ok)
{
    *ok = false;
    // "0x" alone is shorter than three bytes, falls to the decimal branch and fails at "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        quint64 value = 0;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return 0;
            value = value * 16 + quint64(digit);
            // The check after each digit keeps value within 32 bits: 0xFFFFFFFF passes and
            // 0x100000000 fails.
            if (value > 0xFFFFFFFFu)
                return 0;
        }
        *ok = true;
        // 0xFFFFFFFF gives -1 and 0x80000000 gives INT32_MIN.
        return qint32(quint32(value)); // 32 bits of hexadecimal, as a signed integer
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign is not a number.
    if (i == text.size())
        return 0;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // The limit of 2^31 lets "-2147483648" through before the sign is applied; the check below
        // then rejects "2147483648" without a minus.
        if (value > qint64(0x80000000))
            return 0;
    }
    if (negative)
        value = -value;
    if (value > 0x7FFFFFFF)
        return 0;
    *ok = true;
    return qint32(value);
}

qint32 IniFile::readInteger(const QByteArray &section, const QByteArray &key,
                            qint32 defaultValue) const
{
    bool ok = false;
    // A missing key reads as an empty string, which parseInteger rejects, so the default comes
    // back.
    const qint32 value = parseInteger(readString(section, key), &ok);
    return ok ? value : defaultValue;
}

// New lines copy the end of the first line that has one, so a file that uses "\n" keeps "\n". An
// empty file, or one with a single line that has no end, gets "\r\n".
QByteArray IniFile::lineEnd() const
{
    for (const Line &line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

void IniFile::writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    const QByteArray sectionName = trimBlanks(section);
    const QByteArray keyName = trimBlanks(key);
    // The value is cut but not trimmed, so " x " is stored with its blanks, and readString drops
    // them when it reads.
    const QByteArray text = cutValue(value);
    const QByteArray eol = lineEnd();

    const qsizetype header = findSection(sectionName);
    const qsizetype index = findKey(header, keyName);
    if (index >= 0) {
        Line &line = m_lines[index];
        // The line is rebuilt from the stored name, which drops any blanks around "=". When the
        // result equals the old text, nothing changes and m_modified keeps its value.
        const QByteArray newText = line.name + '=' + text;
        if (newText == line.text)
            return;
        line.text = newText;
        // The new text starts with the name, so the value begins one byte after it.
        line.valueStart = line.name.size() + 1;
        // A replaced line no longer holds the text that was read, so it no longer stops save.
        line.lossy = false;
        m_modified = true;
        return;
    }

    m_modified = true;
    if (header < 0) {
        // A last line without an end gets one first; otherwise the new header would join that
        // line.
        if (!m_lines.isEmpty() && m_lines.back().end.isEmpty())
            m_lines.back().end = eol;
        m_lines.append(makeLine('[' + sectionName + ']', eol));
        m_lines.append(makeLine(keyName + '=' + text, eol));
        return;
    }
    // A new key goes after the last line of the section that is not blank, as
    // the profile functions place it, so blank lines keep separating sections.
    qsizetype insertAt = sectionEnd(header);
    // The walk stops at header + 1, so in a section that has only blank lines the key goes right
    // after the header.
    while (insertAt > header + 1 && m_lines[insertAt - 1].kind == LineKind::Other
           && trimBlanks(m_lines[insertAt - 1].text).isEmpty()) {
        --insertAt;
    }
    // The line before the insert point may be the file's last line, which has no end.
    if (m_lines[insertAt - 1].end.isEmpty())
        m_lines[insertAt - 1].end = eol;
    m_lines.insert(insertAt, makeLine(keyName + '=' + text, eol));
}

void IniFile::writeText(const QByteArray &section, const QByteArray &key, const QString &value)
{
    writeString(section, key, Ansi::fromUnicode(value));
}

void IniFile::writeInteger(const QByteArray &section, const QByteArray &key, qint32 value)
{
    // QByteArray::number gives plain decimal with a minus for negatives, which parseInteger reads
    // back.
    writeString(section, key, QByteArray::number(value));
}

// Joins each line's text and end, then puts back the form that was read: the UTF-8 mark in front,
// or GBK decoded and encoded as UTF-16 with its mark.
QByteArray IniFile::serialize() const
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const Line &line : m_lines)
        size += line.text.size() + line.end.size();
    bytes.reserve(size);
    for (const Line &line : m_lines) {
        bytes += line.text;
        bytes += line.end;
    }
    switch (m_encoding) {
    case Encoding::Ansi:
        return bytes;
    case Encoding::Utf8Bom:
        return QByteArrayLiteral("\xEF\xBB\xBF") + bytes;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        QStringEncoder encoder(m_encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                               : QStringConverter::Utf16BE,
                               QStringConverter::Flag::WriteBom);
        return encoder.encode(Ansi::toUnicode(bytes));
    }
    }
    return bytes;
}

bool IniFile::save(QFileDevice::Permissions permissions)
{
    // The checks come before QSaveFile is opened, so a refused save creates no temporary file.
    if (m_unreadable) {
        // Writing would replace lines that were never read.
        m_error = QStringLiteral("the file exists but could not be read");
        qCWarning(lcIni) << "not writing" << m_path << "because it could not be read";
        return false;
    }
    if (m_undecodable
        || std::any_of(m_lines.cbegin(), m_lines.cend(), [](const Line &line) { return line.lossy; })) {
        m_error = QStringLiteral("the file holds characters that the ANSI code page cannot hold, "
                                 "which writing it would change");
        qCWarning(lcIni) << "not writing" << m_path << "because" << m_error;
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        qCWarning(lcIni) << "cannot write" << m_path << m_error;
        return false;
    }
    if (permissions && !file.setPermissions(permissions)) {
        m_error = file.errorString();
        qCWarning(lcIni) << "cannot set the permissions of" << m_path << m_error;
        // Drops the temporary file, so the original stays as it was.
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = serialize();
    // A short write or a failed commit leaves the original file as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = file.errorString();
        qCWarning(lcIni) << "cannot write" << m_path << m_error;
        return false;
    }
    m_error.clear();
    m_existed = true;
    // Memory now matches the disk, so isModified turns false until the next change.
    m_modified = false;
    return true;
}

int IniFile::removeLeftoverSaves(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // QSaveFile's temporary name: the file's own with a dot and six letters.
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name) + QStringLiteral("\\.[A-Za-z]{6}")));
    QDir dir = info.absoluteDir();
    int removed = 0;
    // The wildcard matches any six characters; the anchored pattern then keeps only six letters,
    // so "sysfile.ini.old1xy" is listed but left alone. Hidden and system files are listed too, so
    // such copies are not missed.
    const QStringList candidates = dir.entryList({name + QStringLiteral(".??????")},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        if (!temporary.match(candidate).hasMatch())
            continue;
        if (dir.remove(candidate)) {
            ++removed;
            qCInfo(lcIni) << "removed" << dir.filePath(candidate) << "left by a save cut short";
        } else {
            qCWarning(lcIni) << "cannot remove" << dir.filePath(candidate) << "left by a save cut short";
        }
    }
    return removed;
}
