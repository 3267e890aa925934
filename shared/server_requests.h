#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The requests every program of the suite sends to the OA server: page
// addresses, the account body, the password digest and the time stamp, and how
// the answers are read. Values go into bodies and addresses as they are, not
// percent-encoded, as GBK bytes: the server expects them so. An address goes
// to a browser, the desktop or QUrl only through encodedAddress(), which keeps
// those bytes on the wire (Qt's own parsers read bytes as UTF-8 and would send
// other ones).
namespace ServerRequests {

// Lower-case MD5 hex of the GBK bytes of the password; for the empty password
// the 16 digits 9 to 24 of the empty input's digest, as the server expects.
QByteArray passwordDigest(const QString &password);
// Always the 32-digit MD5 hex, the empty password included (the direct-login
// browser's own form).
QByteArray fullPasswordDigest(const QString &password);

// "yyyymmddhhmmss" of the given local time; the overload without it reads Clock::now().
QByteArray timeStamp(const QDateTime &now);
QByteArray timeStamp();

// "Userno=" + account + "&Psw=" + passwordDigest(password).
QByteArray accountBody(const QString &userNo, const QString &password);

// "userid=" + (userId + 10000) + "&password=" + digest + "&tempID=" + time
// stamp; nullopt when userId is not a whole number.
std::optional<QByteArray> loginQuery(const QString &userId, const QString &password,
                                     const QDateTime &now);
std::optional<QByteArray> loginQuery(const QString &userId, const QString &password);

// Addresses below the base address, which ends with "/".
QByteArray loginCheckAddress(const QString &serverAddress);
QByteArray messageCountAddress(const QString &serverAddress, const QDateTime &now);
QByteArray messagePageAddress(const QString &serverAddress, const QString &userNo,
                              const QString &password, const QDateTime &now);
// serverAddress + "oalogin.jsp?" + loginQuery; nullopt when userId is not a number.
std::optional<QByteArray> browserLoginAddress(const QString &serverAddress, const QString &userId,
                                              const QString &password, const QDateTime &now);

// An address built as bytes turned into the text a browser, the desktop or QUrl
// takes: every byte outside ASCII, the control bytes, the blank and the
// characters an HTTP address may not hold ("<>\^`{|}) become %XX; every other
// ASCII byte stays, the address's own : / ? & = # and % included. The server thus
// receives exactly the bytes built ("Userno=%D5%C5%C8%FD" for 张三).
QString encodedAddress(const QByteArray &address);

// The login check answer: a user id, ";" and the user's name, or a text that
// starts with "0" when the server refuses the account.
struct LoginAnswer
{
    bool refused = true;   // no text, or a text that starts with "0"
    QByteArray userId;     // GBK bytes before the first ";"
    QByteArray userName;   // at most 30 GBK bytes after it (a cut may split a character)
    // A login counts only when it was not refused and a name came back.
    bool loggedIn() const { return !refused && !userName.isEmpty(); }
};
LoginAnswer readLoginAnswer(const QByteArray &answer);
LoginAnswer readLoginAnswer(const QString &answer);

// The message count answer: a decimal number with blanks or control
// characters around it; nullopt when it is not one (the caller counts 0 and
// logs the text).
std::optional<int> readMessageCount(const QByteArray &answer);
std::optional<int> readMessageCount(const QString &answer);

} // namespace ServerRequests
