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

void lowerCaseInPlace(QByteArray &bytes)
{
    // Branch-free, so that the compiler can work on many bytes at once.
    auto *p = reinterpret_cast<unsigned char *>(bytes.data());
    auto *const end = p + bytes.size();
    for (; p != end; ++p)
        *p = static_cast<unsigned char>(*p + (static_cast<unsigned char>(*p - 'A') < 26 ? 32 : 0));
}

QByteArray lowerCase(QByteArray bytes)
{
    lowerCaseInPlace(bytes);
    return bytes;
}

QByteArray upperCase(QByteArray bytes)
{
    char *p = bytes.data();
    char *const end = p + bytes.size();
    for (; p != end; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 32);
    }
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
