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
QByteArray CredentialRequest(const char *marker, const QString &caption);
// "Tabsight:?" + the slot number in two digits + caption.
QByteArray TabsightCredentialRequest(int slot, const QString &caption);

// What the agent answers with.
struct CredentialReply
{
    bool Online = false;
    QString ServerAddress; // ends with "/"
    QString UserNo;
    QString Password;      // plain: the companions log in with it
    QString UserID;        // empty before a successful login
    QString UserName;      // empty before a successful login
    QString Path;          // the agent's directory, or a function's page path
};
QByteArray ComposeCredentialReply(const CredentialReply &reply);

// What a companion keeps of the last reply that reached it.
struct CompanionCredentials
{
    QString G_OAURL;
    QString G_User;
    QString G_PSW;
    QString G_UserID;
    QString G_UserName;
    QString G_Path;
    bool ReplyOnline = false;
    bool Authenticated = false; // online and a user name that is not blank
};

// Takes a reply into state. A text without "G_OAURL:" is not a reply: state
// stays as it was and the result is false. Missing keys give empty values.
bool ParseCredentialReply(const QByteArray &text, CompanionCredentials &state);

// Status texts of the companions' status bars.
QString LinkToolUserStatus(const CompanionCredentials &state);    // "用户：..."
QString BrowserUserStatus(const CompanionCredentials &state);     // "Pellaro--当前用户（...）"

// A page-load time in seconds as "#0.00": two decimals, the locale's decimal
// separator, no grouping.
QByteArray SpeedSampleText(double seconds);
// The number in a sample text; nullopt when it is not one.
std::optional<double> ReadSpeedSample(const QByteArray &text);
