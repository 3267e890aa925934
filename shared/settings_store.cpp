/*
 * Keeps the agent's account and options in the "system" section of an INI file and turns the
 * password into and out of its digit scramble. loadSettings reads the scramble key before it
 * unscrambles the password. It then writes back only the system and OA names when they are empty.
 * Every save asks for owner-only permissions.
 */
#include "settings_store.h"

#include "ansi_text.h"
#include "ini_file.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettings, "pellaro.settings")

namespace {

const QByteArray SystemSection = QByteArrayLiteral("system");
// Only the first 14 bytes of a password are kept, and each becomes a three-digit group, so the
// scramble is 42 digits.
constexpr int PasswordBytes = 14;
constexpr int ScrambledDigits = 3 * PasswordBytes;
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QByteArray FlagOn = QByteArrayLiteral("1");
const QByteArray FlagOff = QByteArrayLiteral("0");

// A missing key reads as "1", so its flag turns on. Any stored text other than exactly "1", such
// as "yes", turns it off.
bool readFlag(const IniFile &ini, const QByteArray &key)
{
    return ini.readString(SystemSection, key, FlagOn) == FlagOn;
}

int readScrambleKey(const IniFile &ini)
{
    // An out-of-range key, such as pswkey=50, is logged and replaced by 300 so that every group
    // stays at three digits.
    const int key = ini.readInteger(SystemSection, "pswkey", DefaultScrambleKey);
    if (key < MinScrambleKey || key > MaxScrambleKey) {
        qCWarning(lcSettings) << "pswkey" << key << "is outside" << MinScrambleKey << "to"
                              << MaxScrambleKey << "; the built-in value is used";
        return DefaultScrambleKey;
    }
    return key;
}

} // namespace

QString defaultServerAddress()
{
    return QStringLiteral("http://127.0.0.1:8080/");
}

// The byte c at position i (from 1) becomes the three digits of c + i + key, with missing bytes
// counted as 0. The digits at odd indexes then come first, followed by those at even indexes. With
// key 300, "A" (65) at position 1 gives "366".
QByteArray scramblePassword(const QString &plain, int key)
{
    const QByteArray bytes = Ansi::fromUnicode(plain);
    QByteArray digits;
    digits.reserve(ScrambledDigits);
    for (int i = 1; i <= PasswordBytes; ++i) {
        const int c = i <= bytes.size() ? quint8(bytes[i - 1]) : 0;
        digits += QByteArray::number(c + i + key).rightJustified(3, '0');
    }
    QByteArray result;
    result.reserve(ScrambledDigits);
    for (int i = 1; i < ScrambledDigits; i += 2)
        result += digits[i];
    for (int i = 0; i < ScrambledDigits; i += 2)
        result += digits[i];
    return result;
}

QByteArray unscramblePassword(const QByteArray &scrambled, int key, int *badGroups)
{
    // Reverses the reordering: the first 21 characters return to odd indexes and the last 21 to
    // even ones.
    constexpr int half = ScrambledDigits / 2;
    // Places the text does not reach stay zero, which no group accepts as a digit.
    QByteArray digits(ScrambledDigits, '\0');
    for (int k = 0; k < half; ++k) {
        if (half + k < scrambled.size())
            digits[2 * k] = scrambled[half + k];
        if (k < scrambled.size())
            digits[2 * k + 1] = scrambled[k];
    }
    QByteArray result;
    result.reserve(PasswordBytes);
    int bad = 0;
    int previous = 1 + key; // gives a zero byte when the very first group is bad
    for (int p = 1; p <= PasswordBytes; ++p) {
        const char *group = digits.constData() + 3 * (p - 1);
        int n = 0;
        bool number = true;
        for (int j = 0; j < 3; ++j) {
            if (group[j] < '0' || group[j] > '9') {
                number = false;
                break;
            }
            n = n * 10 + (group[j] - '0');
        }
        if (!number) {
            ++bad;
            // Reusing the previous number gives the previous byte minus one, because p has grown
            // by one.
            n = previous;
        }
        previous = n;
        // The double modulo keeps the byte in 0 to 255 when n is below p + key. For example, n =
        // 100, p = 14 and key = 300 give -214, which is stored as 42.
        result += char(((n - p - key) % 256 + 256) % 256);
    }
    if (badGroups)
        *badGroups = bad;
    return result;
}

bool loadSettings(const QString &settingsFile, AgentSettings &settings, const SettingsLog &logError)
{
    IniFile ini(settingsFile);
    if (!ini.existed()) {
        qCDebug(lcSettings) << "no settings file" << settingsFile;
        return false;
    }
    // Read first, because the password must be unscrambled with the key that saveSettings used.
    settings.scrambleKey = readScrambleKey(ini);

    settings.serverAddress = ini.readText(SystemSection, "ServierAdd", defaultServerAddress());
    settings.systemName = ini.readText(SystemSection, "sysname");
    if (settings.systemName.isEmpty()) {
        settings.systemName = QStringLiteral("Pellaro");
        ini.writeText(SystemSection, "sysname", settings.systemName);
    }
    settings.oaName = ini.readText(SystemSection, "oaname");
    if (settings.oaName.isEmpty()) {
        settings.oaName = QStringLiteral("Tandora");
        ini.writeText(SystemSection, "oaname", settings.oaName);
    }
    settings.userNo = ini.readText(SystemSection, "userno");

    const QByteArray scrambled = ini.readString(SystemSection, "psw");
    if (!scrambled.isEmpty()) {
        int bad = 0;
        const QByteArray plain = unscramblePassword(scrambled, settings.scrambleKey, &bad);
        if (bad > 0) {
            // The scrambled text stays out of every log: it is the password.
            qCWarning(lcSettings) << "the stored password has" << bad << "unreadable groups";
            if (logError)
                logError(QStringLiteral("系统函数UNEncStr输入参数解析错误!"));
        }
        // Trimming drops the zero bytes that padded a short password to 14.
        settings.password = Ansi::toUnicode(Ansi::trimmed(plain));
    } else {
        settings.password.clear();
    }

    settings.autoRun = readFlag(ini, "autorun");
    settings.noPopup = readFlag(ini, "slight");
    settings.noSound = readFlag(ini, "nosound");
    settings.showErrors = readFlag(ini, "Errmsg");
    settings.timeOut = ini.readInteger(SystemSection, "timeout", 30);
    ini.readString(SystemSection, "funs", "11111111111"); // read by tradition, used by nobody

    // Saves only when a name default was written.
    if (ini.isModified() && !ini.save(OwnerOnly))
        qCWarning(lcSettings) << "cannot write the defaults back to" << settingsFile;
    return true;
}

bool saveSettings(const QString &settingsFile, const AgentSettings &settings)
{
    IniFile ini(settingsFile);
    ini.writeText(SystemSection, "ServierAdd", settings.serverAddress);
    ini.writeText(SystemSection, "sysname", settings.systemName);
    ini.writeText(SystemSection, "oaname", settings.oaName);
    ini.writeText(SystemSection, "userno", settings.userNo);
    // A later load must read the same pswkey to get this password back.
    ini.writeString(SystemSection, "psw", scramblePassword(settings.password, settings.scrambleKey));
    ini.writeString(SystemSection, "autorun", choose(settings.autoRun, FlagOn, FlagOff));
    ini.writeString(SystemSection, "slight", choose(settings.noPopup, FlagOn, FlagOff));
    ini.writeString(SystemSection, "nosound", choose(settings.noSound, FlagOn, FlagOff));
    ini.writeString(SystemSection, "Errmsg", choose(settings.showErrors, FlagOn, FlagOff));
    ini.writeInteger(SystemSection, "TimeOut", settings.timeOut);
    ini.writeString(SystemSection, "funs", "11");
    return ini.save(OwnerOnly);
}

bool clearStoredAccount(const QString &settingsFile)
{
    IniFile ini(settingsFile);
    ini.writeString(SystemSection, "userno", {});
    ini.writeString(SystemSection, "psw", {});
    // Written as "0" rather than emptied, because a missing flag reads as on.
    ini.writeString(SystemSection, "autorun", FlagOff);
    return ini.save(OwnerOnly);
}
