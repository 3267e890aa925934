#include "settings_store.h"

#include "ansi_text.h"
#include "ini_file.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettings, "pellaro.settings")

namespace {

const QByteArray kSection = QByteArrayLiteral("system");
constexpr int kPasswordBytes = 14;
constexpr int kScrambledDigits = 3 * kPasswordBytes;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QByteArray kOn = QByteArrayLiteral("1");
const QByteArray kOff = QByteArrayLiteral("0");

bool readFlag(const IniFile &ini, const QByteArray &key)
{
    return ini.readString(kSection, key, kOn) == kOn;
}

int readScrambleKey(const IniFile &ini)
{
    const int key = ini.readInteger(kSection, "pswkey", kDefaultScrambleKey);
    if (key < kMinScrambleKey || key > kMaxScrambleKey) {
        qCWarning(lcSettings) << "pswkey" << key << "is outside" << kMinScrambleKey << "to"
                              << kMaxScrambleKey << "; the built-in value is used";
        return kDefaultScrambleKey;
    }
    return key;
}

} // namespace

QString DefaultServerAddress()
{
    return QStringLiteral("http://127.0.0.1:8080/");
}

QByteArray EncodePassword(const QString &plain, int key)
{
    const QByteArray bytes = Ansi::fromUnicode(plain);
    QByteArray digits;
    digits.reserve(kScrambledDigits);
    for (int i = 1; i <= kPasswordBytes; ++i) {
        const int c = i <= bytes.size() ? quint8(bytes[i - 1]) : 0;
        digits += QByteArray::number(c + i + key).rightJustified(3, '0');
    }
    QByteArray result;
    result.reserve(kScrambledDigits);
    for (int i = 1; i < kScrambledDigits; i += 2)
        result += digits[i];
    for (int i = 0; i < kScrambledDigits; i += 2)
        result += digits[i];
    return result;
}

QByteArray DecodePassword(const QByteArray &scrambled, int key, int *badGroups)
{
    constexpr int half = kScrambledDigits / 2;
    // Places the text does not reach stay zero, which no group accepts as a digit.
    QByteArray digits(kScrambledDigits, '\0');
    for (int k = 0; k < half; ++k) {
        if (half + k < scrambled.size())
            digits[2 * k] = scrambled[half + k];
        if (k < scrambled.size())
            digits[2 * k + 1] = scrambled[k];
    }
    QByteArray result;
    result.reserve(kPasswordBytes);
    int bad = 0;
    int previous = 1 + key; // gives a zero byte when the very first group is bad
    for (int p = 1; p <= kPasswordBytes; ++p) {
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
            n = previous;
        }
        previous = n;
        result += char(((n - p - key) % 256 + 256) % 256);
    }
    if (badGroups)
        *badGroups = bad;
    return result;
}

bool LoadSettings(const QString &settingsFile, AgentSettings &settings, const SettingsLog &logError)
{
    IniFile ini(settingsFile);
    if (!ini.existed()) {
        qCDebug(lcSettings) << "no settings file" << settingsFile;
        return false;
    }
    settings.ScrambleKey = readScrambleKey(ini);

    settings.ServerAddress = ini.readText(kSection, "ServierAdd", DefaultServerAddress());
    settings.SystemName = ini.readText(kSection, "sysname");
    if (settings.SystemName.isEmpty()) {
        settings.SystemName = QStringLiteral("Pellaro");
        ini.writeText(kSection, "sysname", settings.SystemName);
    }
    settings.OAName = ini.readText(kSection, "oaname");
    if (settings.OAName.isEmpty()) {
        settings.OAName = QStringLiteral("Tandora");
        ini.writeText(kSection, "oaname", settings.OAName);
    }
    settings.UserNo = ini.readText(kSection, "userno");

    const QByteArray scrambled = ini.readString(kSection, "psw");
    if (!scrambled.isEmpty()) {
        int bad = 0;
        const QByteArray plain = DecodePassword(scrambled, settings.ScrambleKey, &bad);
        if (bad > 0) {
            // The scrambled text stays out of every log: it is the password.
            qCWarning(lcSettings) << "the stored password has" << bad << "unreadable groups";
            if (logError)
                logError(QStringLiteral("系统函数UNEncStr输入参数解析错误!"));
        }
        settings.Password = Ansi::toUnicode(Ansi::trimmed(plain));
    } else {
        settings.Password.clear();
    }

    settings.AutoRun = readFlag(ini, "autorun");
    settings.NoPopup = readFlag(ini, "slight");
    settings.NoSound = readFlag(ini, "nosound");
    settings.ShowErrors = readFlag(ini, "Errmsg");
    settings.TimeOut = ini.readInteger(kSection, "timeout", 30);
    ini.readString(kSection, "funs", "11111111111"); // read by tradition, used by nobody

    if (ini.isModified() && !ini.save(kOwnerOnly))
        qCWarning(lcSettings) << "cannot write the defaults back to" << settingsFile;
    return true;
}

bool SaveSettings(const QString &settingsFile, const AgentSettings &settings)
{
    IniFile ini(settingsFile);
    ini.writeText(kSection, "ServierAdd", settings.ServerAddress);
    ini.writeText(kSection, "sysname", settings.SystemName);
    ini.writeText(kSection, "oaname", settings.OAName);
    ini.writeText(kSection, "userno", settings.UserNo);
    ini.writeString(kSection, "psw", EncodePassword(settings.Password, settings.ScrambleKey));
    ini.writeString(kSection, "autorun", Iif(settings.AutoRun, kOn, kOff));
    ini.writeString(kSection, "slight", Iif(settings.NoPopup, kOn, kOff));
    ini.writeString(kSection, "nosound", Iif(settings.NoSound, kOn, kOff));
    ini.writeString(kSection, "Errmsg", Iif(settings.ShowErrors, kOn, kOff));
    ini.writeInteger(kSection, "TimeOut", settings.TimeOut);
    ini.writeString(kSection, "funs", "11");
    return ini.save(kOwnerOnly);
}

bool ClearStoredAccount(const QString &settingsFile)
{
    IniFile ini(settingsFile);
    ini.writeString(kSection, "userno", {});
    ini.writeString(kSection, "psw", {});
    ini.writeString(kSection, "autorun", kOff);
    return ini.save(kOwnerOnly);
}
