#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The texts of the credential hand-off between the agent and its companions:
// requests (a marker, then the requester's window caption), the agent's reply
// with the login values, and the page-load samples of the direct-login
// browser. Texts travel as GBK bytes without escaping.

namespace CredentialMarker {
inline constexpr char Link[] = "Link:?";         // the link tool
inline constexpr char Direct[] = "Direct:?";     // the direct-login browser
inline constexpr char Tabsight[] = "Tabsight:?"; // the function viewer: marker, two-digit slot, caption
inline constexpr char Addin[] = "Addin:?";       // outside requesters
} // namespace CredentialMarker

// marker + caption.
QByteArray credentialRequest(const char *marker, const QString &caption);
// "Tabsight:?" + the slot number in two digits + caption.
QByteArray tabsightCredentialRequest(int slot, const QString &caption);

// What the agent answers with.
struct CredentialReply
{
    bool online = false;
    QString serverAddress; // ends with "/"
    QString userNo;
    QString password;      // plain: the companions log in with it
    QString userId;        // empty before a successful login
    QString userName;      // empty before a successful login
    QString path;          // the agent's directory, or a function's page path
};
QByteArray composeCredentialReply(const CredentialReply &reply);

// What a companion keeps of the last reply that reached it.
struct CompanionCredentials
{
    QString serverAddress; // G_OAURL
    QString userNo;        // G_User
    QString password;      // G_PSW
    QString userId;        // G_UserID
    QString userName;      // G_UserName
    QString path;          // G_Path
    bool online = false;   // the reply's leading "1"
    bool authenticated = false; // online and a user name that is not blank
};

// Takes a reply into state. A text without "G_OAURL:" is not a reply: state
// stays as it was and the result is false. Missing keys give empty values.
bool parseCredentialReply(const QByteArray &text, CompanionCredentials &state);

// Status texts of the companions' status bars.
QString linkToolUserStatus(const CompanionCredentials &state);    // "用户：..."
QString browserUserStatus(const CompanionCredentials &state);     // "Pellaro--当前用户（...）"

// A page-load time in seconds as "#0.00": two decimals, the locale's decimal
// separator, no grouping.
QByteArray speedSampleText(double seconds);
// The number in a sample text; nullopt when it is not one.
std::optional<double> readSpeedSample(const QByteArray &text);
