#include "server_requests.h"

#include "ansi_text.h"
#include "clock.h"

#include <QCryptographicHash>

namespace ServerRequests {

namespace {

constexpr qsizetype kUserNameBytes = 30;
constexpr qint64 kUserIdOffset = 10000;

std::optional<qint32> readUserId(const QString &userId)
{
    bool ok = false;
    const qint64 value = Ansi::trimmed(userId.toLatin1()).toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return qint32(value);
}

} // namespace

QByteArray FullPasswordDigest(const QString &password)
{
    return QCryptographicHash::hash(Ansi::fromUnicode(password), QCryptographicHash::Md5).toHex();
}

QByteArray PasswordDigest(const QString &password)
{
    const QByteArray digest = FullPasswordDigest(password);
    return password.isEmpty() ? digest.mid(8, 16) : digest;
}

QByteArray TimeStamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
}

QByteArray TimeStamp()
{
    return TimeStamp(Clock::now());
}

QByteArray AccountBody(const QString &userNo, const QString &password)
{
    return "Userno=" + Ansi::fromUnicode(userNo) + "&Psw=" + PasswordDigest(password);
}

std::optional<QByteArray> LoginQuery(const QString &userId, const QString &password,
                                     const QDateTime &now)
{
    const std::optional<qint32> id = readUserId(userId);
    if (!id)
        return std::nullopt;
    return "userid=" + QByteArray::number(*id + kUserIdOffset) + "&password="
           + PasswordDigest(password) + "&tempID=" + TimeStamp(now);
}

std::optional<QByteArray> LoginQuery(const QString &userId, const QString &password)
{
    return LoginQuery(userId, password, Clock::now());
}

QByteArray LoginCheckAddress(const QString &serverAddress)
{
    return Ansi::fromUnicode(serverAddress) + "SYSTEMFILES/message/checkuser.jsp";
}

QByteArray MessageCountAddress(const QString &serverAddress, const QDateTime &now)
{
    return Ansi::fromUnicode(serverAddress) + "SYSTEMFILES/message/checkuserhints.jsp?tempID="
           + TimeStamp(now);
}

QByteArray MessagePageAddress(const QString &serverAddress, const QString &userNo,
                              const QString &password, const QDateTime &now)
{
    return Ansi::fromUnicode(serverAddress) + "SYSTEMFILES/message/getuserhints.jsp?"
           + AccountBody(userNo, password) + "&tempID=" + TimeStamp(now);
}

std::optional<QByteArray> BrowserLoginAddress(const QString &serverAddress, const QString &userId,
                                              const QString &password, const QDateTime &now)
{
    const std::optional<QByteArray> query = LoginQuery(userId, password, now);
    if (!query)
        return std::nullopt;
    return Ansi::fromUnicode(serverAddress) + "oalogin.jsp?" + *query;
}

QString encodedAddress(const QByteArray &address)
{
    // Byte by byte: Qt's own parsers would read the bytes as UTF-8 first.
    static const char hex[] = "0123456789ABCDEF";
    static const QByteArray notInAddress = QByteArrayLiteral("\"<>\\^`{|}");
    QString text;
    text.reserve(address.size());
    for (const char c : address) {
        const uchar b = uchar(c);
        if (b <= 0x20 || b >= 0x7F || notInAddress.contains(c)) {
            text += QLatin1Char('%');
            text += QLatin1Char(hex[b >> 4]);
            text += QLatin1Char(hex[b & 0xF]);
        } else {
            text += QLatin1Char(c);
        }
    }
    return text;
}

LoginAnswer ReadLoginAnswer(const QByteArray &answer)
{
    LoginAnswer result;
    if (answer.isEmpty() || answer[0] == '0')
        return result;
    result.refused = false;
    const qsizetype separator = answer.indexOf(';');
    if (separator >= 0) {
        result.userId = answer.left(separator);
        result.userName = answer.mid(separator + 1, kUserNameBytes);
    } else {
        result.userName = answer.left(kUserNameBytes);
    }
    return result;
}

LoginAnswer ReadLoginAnswer(const QString &answer)
{
    return ReadLoginAnswer(Ansi::fromUnicode(answer));
}

std::optional<int> ReadMessageCount(const QByteArray &answer)
{
    bool ok = false;
    const int count = Ansi::trimmed(answer).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return count;
}

std::optional<int> ReadMessageCount(const QString &answer)
{
    return ReadMessageCount(Ansi::fromUnicode(answer));
}

} // namespace ServerRequests
