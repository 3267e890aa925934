/*
 * Builds the strings sent to the OA server and takes its answers apart. Values become GBK bytes
 * through Ansi::fromUnicode and are appended raw. passwordDigest fills the password fields,
 * timeStamp fills tempID, and the address builders add accountBody or loginQuery after the base
 * address. encodedAddress then percent-encodes the finished bytes. readLoginAnswer and
 * readMessageCount convert a QString answer to GBK first and read the bytes.
 */
#include "server_requests.h"

#include "ansi_text.h"
#include "clock.h"

#include <QCryptographicHash>

namespace ServerRequests {

namespace {

// readLoginAnswer keeps at most this many bytes of a name.
constexpr qsizetype UserNameBytes = 30;
// Added to the user id in loginQuery: id 5 is sent as userid=10005.
constexpr qint64 UserIdOffset = 10000;

std::optional<qint32> readUserId(const QString &userId)
{
    bool ok = false;
    // Blanks are trimmed and the rest must be decimal digits. A character outside Latin-1 becomes
    // "?" and fails, as does a value outside qint32.
    const qint64 value = Ansi::trimmed(userId.toLatin1()).toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return qint32(value);
}

} // namespace

QByteArray fullPasswordDigest(const QString &password)
{
    // toHex gives lower-case digits, 32 of them for the 16 bytes of MD5.
    return QCryptographicHash::hash(Ansi::fromUnicode(password), QCryptographicHash::Md5).toHex();
}

QByteArray passwordDigest(const QString &password)
{
    const QByteArray digest = fullPasswordDigest(password);
    // Only the empty password is cut, to hex digits 9 to 24; every other password keeps all 32.
    return password.isEmpty() ? digest.mid(8, 16) : digest;
}

QByteArray timeStamp(const QDateTime &now)
{
    // hh is the 24-hour clock, so a time of 14:05:09 ends the stamp in 140509.
    return now.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
}

QByteArray timeStamp()
{
    return timeStamp(Clock::now());
}

QByteArray accountBody(const QString &userNo, const QString &password)
{
    return "Userno=" + Ansi::fromUnicode(userNo) + "&Psw=" + passwordDigest(password);
}

std::optional<QByteArray> loginQuery(const QString &userId, const QString &password,
                                     const QDateTime &now)
{
    const std::optional<qint32> id = readUserId(userId);
    if (!id)
        return std::nullopt;
    // For userId " 42 " this gives "userid=10042&password=" followed by the digest and the stamp.
    return "userid=" + QByteArray::number(*id + UserIdOffset) + "&password="
           + passwordDigest(password) + "&tempID=" + timeStamp(now);
}

std::optional<QByteArray> loginQuery(const QString &userId, const QString &password)
{
    return loginQuery(userId, password, Clock::now());
}

QByteArray loginCheckAddress(const QString &serverAddress)
{
    return Ansi::fromUnicode(serverAddress) + "SYSTEMFILES/message/checkuser.jsp";
}

QByteArray messageCountAddress(const QString &serverAddress, const QDateTime &now)
{
    return Ansi::fromUnicode(serverAddress) + "SYSTEMFILES/message/checkuserhints.jsp?tempID="
           + timeStamp(now);
}

QByteArray messagePageAddress(const QString &serverAddress, const QString &userNo,
                              const QString &password, const QDateTime &now)
{
    return Ansi::fromUnicode(serverAddress) + "SYSTEMFILES/message/getuserhints.jsp?"
           + accountBody(userNo, password) + "&tempID=" + timeStamp(now);
}

std::optional<QByteArray> browserLoginAddress(const QString &serverAddress, const QString &userId,
                                              const QString &password, const QDateTime &now)
{
    const std::optional<QByteArray> query = loginQuery(userId, password, now);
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
        // "%" is not escaped, so a "%20" already in the bytes goes out unchanged. The space (0x20)
        // becomes "%20", and byte 0xD5 becomes "%D5".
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

LoginAnswer readLoginAnswer(const QByteArray &answer)
{
    LoginAnswer result;
    // Refused when the answer is empty or its first byte is "0": "0" and "0;x" both refuse.
    if (answer.isEmpty() || answer[0] == '0')
        return result;
    result.refused = false;
    const qsizetype separator = answer.indexOf(';');
    // "17;Ann" gives id "17" and name "Ann". Without ";", userId stays empty and the whole text,
    // cut to 30 bytes, is the name.
    if (separator >= 0) {
        result.userId = answer.left(separator);
        result.userName = answer.mid(separator + 1, UserNameBytes);
    } else {
        result.userName = answer.left(UserNameBytes);
    }
    return result;
}

LoginAnswer readLoginAnswer(const QString &answer)
{
    return readLoginAnswer(Ansi::fromUnicode(answer));
}

std::optional<int> readMessageCount(const QByteArray &answer)
{
    bool ok = false;
    // A leading sign is accepted, and a number too large for int fails like any other text.
    const int count = Ansi::trimmed(answer).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return count;
}

std::optional<int> readMessageCount(const QString &answer)
{
    return readMessageCount(Ansi::fromUnicode(answer));
}

} // namespace ServerRequests
