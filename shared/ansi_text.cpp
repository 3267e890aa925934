#include "ansi_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Ansi {

namespace {
constexpr const char *CodePage = "GBK";
}

QString toUnicode(const QByteArray &ansi)
{
    QStringDecoder decoder(CodePage, QStringConverter::Flag::Stateless);
    return decoder.decode(ansi);
}

QByteArray fromUnicode(const QString &text)
{
    QStringEncoder encoder(CodePage, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

namespace {

// A GBK lead byte: the byte that starts a double-byte character. The byte after it belongs
// to the same character whatever its value, and 3,276 such second bytes lie in A to Z, so a
// case change must step over it or it turns one Chinese character into another.
bool isLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

template<typename Change>
void changeAsciiLetters(QByteArray &bytes, Change change)
{
    auto *p = reinterpret_cast<unsigned char *>(bytes.data());
    auto *const end = p + bytes.size();
    while (p != end) {
        if (isLeadByte(*p)) {
            ++p;
            if (p != end)
                ++p;
            continue;
        }
        *p = change(*p);
        ++p;
    }
}

} // namespace

void lowerCaseInPlace(QByteArray &bytes)
{
    changeAsciiLetters(bytes, [](unsigned char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
}

QByteArray lowerCase(QByteArray bytes)
{
    lowerCaseInPlace(bytes);
    return bytes;
}

QByteArray upperCase(QByteArray bytes)
{
    changeAsciiLetters(bytes, [](unsigned char c) {
        return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return bytes;
}

QByteArray trimmed(const QByteArray &bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && quint8(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= 32)
        --end;
    if (begin == 0 && end == bytes.size())
        return bytes;
    return bytes.mid(begin, end - begin);
}

} // namespace Ansi
