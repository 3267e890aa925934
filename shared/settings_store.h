#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The agent's account and options, kept in sysfile.ini (section "system").
// The file holds the password under a reversible scramble, so it is created
// readable and writable by its owner alone.

// The additive offset of the password scramble. Any value from 99 to 730 keeps
// every group at three digits; an installation may set its own under the key
// "pswkey" of section "system" (read, never written), and then the same value
// must be used wherever that file is read.
inline constexpr int DefaultScrambleKey = 300;
inline constexpr int MinScrambleKey = 99;
inline constexpr int MaxScrambleKey = 730;

// Base address used while the file names none.
QString defaultServerAddress();

struct AgentSettings
{
    QString serverAddress;
    QString systemName = QStringLiteral("Pellaro");
    QString oaName;
    QString userNo;
    QString password; // plain, as the user typed it
    bool autoRun = false;
    bool noPopup = false;
    bool noSound = false;
    bool showErrors = false;
    int timeOut = 30;
    int scrambleKey = DefaultScrambleKey;
};

// Receives the lines meant for Errors.txt (the agent passes its LogError).
using SettingsLog = std::function<void(const QString &)>;

// Reads the keys of sysfile.ini into settings, writes back the two defaults
// that are written back (sysname "Pellaro", oaname "Tandora") and returns
// true. A missing or unreadable file leaves settings untouched and returns
// false: the account dialog then creates it through saveSettings.
bool loadSettings(const QString &settingsFile, AgentSettings &settings,
                  const SettingsLog &logError = {});

// Writes the eleven keys in their fixed order, creating the file when missing;
// every other line of the file stays. False when the file cannot be written.
bool saveSettings(const QString &settingsFile, const AgentSettings &settings);

// What the exit question's "Yes" does to the file: empties the account and the
// password and turns the start-up login off.
bool clearStoredAccount(const QString &settingsFile);

// 42 digits that carry the first 14 bytes (GBK) of the password.
QByteArray scramblePassword(const QString &plain, int key = DefaultScrambleKey);

// The 14 bytes that a scrambled text carries (short passwords end in zero
// bytes, which the settings load trims). A group that is not a three-digit
// number repeats the previous group's number (a zero byte for the first);
// *badGroups tells how many there were, so that the caller can log the fault.
QByteArray unscramblePassword(const QByteArray &scrambled, int key = DefaultScrambleKey,
                          int *badGroups = nullptr);

// The small chooser that turns flags into "1"/"0" and back.
template<typename T>
T choose(bool flag, const T &ifTrue, const T &ifFalse)
{
    return flag ? ifTrue : ifFalse;
}
