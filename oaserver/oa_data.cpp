/*
 * Loads the data folder into OaData once and answers lookups and message changes from memory. load
 * reads users, messages, pages and the function list in that order and stops at the first failure.
 * Users, pages and the function list only change during load. Messages and the next id are guarded
 * by the mutex, because page handlers mark and post them from worker threads. The function list
 * keeps the raw sysclient.ini bytes for serving and decodes them as GBK to pick out the offered
 * functions.
 */
#include "oa_data.h"

#include "logging.h"
#include "text_codec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace oaserver {

namespace {

// A file that does not parse as a JSON object fails with the file name and the parser's message.
bool readJson(const QString &file, QJsonObject *out, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
        return false;
    }
    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (!doc.isObject()) {
        *error = QStringLiteral("%1: %2").arg(file, parseError.errorString());
        return false;
    }
    *out = doc.object();
    return true;
}

// INI values read the way the clients read them: names without regard to case,
// integers in decimal or 0x hex, anything else the default.
using IniSections = QHash<QString, QHash<QString, QString>>;

// Section and key names are lower-cased. Lines before any section go under the empty section name,
// lines starting with ';' are skipped, and for a repeated key the first value wins. trimmed() also
// strips the '\r' of CRLF lines.
IniSections parseIni(const QString &text)
{
    IniSections sections;
    QString current;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString key = line.left(eq).trimmed().toLower();
        if (!sections[current].contains(key))
            sections[current].insert(key, line.mid(eq + 1).trimmed());
    }
    return sections;
}

// "0x1F" gives 31 (the prefix may be in either case), "12" gives 12, and "abc" or an empty value
// gives fallback.
int iniInt(const QString &value, int fallback)
{
    bool ok = false;
    int v = value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? value.mid(2).toInt(&ok, 16)
                                                                        : value.toInt(&ok, 10);
    return ok ? v : fallback;
}

} // namespace

bool OaData::load(const QString &dir, QString *error)
{
    dir_ = dir;
    return loadUsers(dir + QStringLiteral("/users.json"), error)
        && loadMessages(dir + QStringLiteral("/messages.json"), error)
        && loadPages(dir + QStringLiteral("/pages.json"), error)
        && loadFunctionList(dir + QStringLiteral("/sysclient.ini"), error);
}

bool OaData::loadUsers(const QString &file, QString *error)
{
    QJsonObject root;
    if (!readJson(file, &root, error))
        return false;
    // A missing "users" array yields no users and still succeeds.
    for (const QJsonValue &v : root.value(QStringLiteral("users")).toArray()) {
        QJsonObject o = v.toObject();
        User u;
        u.userNo = o.value(QStringLiteral("userno")).toString();
        u.id = o.value(QStringLiteral("id")).toInt();
        u.name = o.value(QStringLiteral("name")).toString();
        u.passwordMd5 = o.value(QStringLiteral("password_md5")).toString().toLower().toLatin1();
        // password_md5 is lower-cased before this check, so upper-case hex in the file also
        // matches. One bad entry stops the whole load.
        if (u.userNo.isEmpty() || u.id <= 0 || u.passwordMd5.size() != 32) {
            *error = QStringLiteral("%1: a user needs userno, a positive id and password_md5").arg(file);
            return false;
        }
        users_.append(u);
    }
    return true;
}

bool OaData::loadMessages(const QString &file, QString *error)
{
    QJsonObject root;
    if (!readJson(file, &root, error))
        return false;
    for (const QJsonValue &v : root.value(QStringLiteral("messages")).toArray()) {
        QJsonObject o = v.toObject();
        Message m;
        // Ids follow file order from 1; postMessage continues the same counter.
        m.id = nextMessageId_++;
        m.to = o.value(QStringLiteral("to")).toString();
        m.sender = o.value(QStringLiteral("sender")).toString();
        m.subject = o.value(QStringLiteral("subject")).toString();
        m.body = o.value(QStringLiteral("body")).toString();
        // A missing or unparsable time becomes the load time.
        m.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(),
                                       QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!m.time.isValid())
            m.time = QDateTime::currentDateTime();
        m.read = o.value(QStringLiteral("read")).toBool();
        // A message already read in the file also counts as announced, so the count page never
        // reports it.
        m.announced = m.read;
        messages_.append(m);
    }
    return true;
}

bool OaData::loadPages(const QString &file, QString *error)
{
    QJsonObject root;
    if (!readJson(file, &root, error))
        return false;
    const QJsonObject pages = root.value(QStringLiteral("pages")).toObject();
    for (auto it = pages.begin(); it != pages.end(); ++it)
        pages_.insert(it.key(), it.value().toString());
    return true;
}

bool OaData::loadFunctionList(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
        return false;
    }
    sysclient_ = f.readAll();
    QStringDecoder gbk("GBK");
    IniSections ini = parseIni(gbk.decode(sysclient_));
    // Slots fun1 to fun25 of this section name other sections. A slot that is missing, or whose
    // section has valid absent, 0 or unparsable, is skipped. For example, fun3=Mail with [Mail]
    // valid=1 adds that section's caption and path; section names match regardless of case.
    const auto slotKeys = ini.value(QStringLiteral("mivomin"));
    for (int n = 1; n <= 25; ++n) {
        QString section = slotKeys.value(QStringLiteral("fun%1").arg(n));
        if (section.isEmpty())
            continue;
        const auto keys = ini.value(section.toLower());
        if (iniInt(keys.value(QStringLiteral("valid")), 0) == 0)
            continue;
        functions_.append({keys.value(QStringLiteral("caption")), keys.value(QStringLiteral("path"))});
    }
    qCDebug(lcData) << "function list offers" << functions_.size() << "functions";
    return true;
}

// A linear scan: with duplicate numbers the first user in the file wins.
std::optional<User> OaData::userByNo(const QString &userNo) const
{
    for (const User &u : users_)
        if (u.userNo == userNo)
            return u;
    return std::nullopt;
}

std::optional<User> OaData::userById(int id) const
{
    for (const User &u : users_)
        if (u.id == id)
            return u;
    return std::nullopt;
}

QList<User> OaData::users() const
{
    return users_;
}

bool OaData::digestMatches(const User &user, const QString &digest)
{
    // The sent digest is trimmed and lower-cased, so spacing and case don't matter.
    const QByteArray sent = digest.trimmed().toLower().toLatin1();
    if (sent == user.passwordMd5)
        return true;
    // The agent sends digits 9 to 24 of the empty input's MD5 for an empty password.
    static const QByteArray emptyMd5 = md5Hex(QByteArray());
    // Only a user whose stored digest is that of the empty input accepts the 16-digit slice
    // starting at index 8.
    return user.passwordMd5 == emptyMd5 && sent == emptyMd5.mid(8, 16);
}

int OaData::unreadCount(const QString &userNo) const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(messages_.cbegin(), messages_.cend(),
                             [&](const Message &m) { return m.to == userNo && !m.read; }));
}

int OaData::unannouncedCount(const QString &userNo) const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(messages_.cbegin(), messages_.cend(),
                             [&](const Message &m) { return m.to == userNo && !m.announced; }));
}

// Returned in list order: file order, then posting order. Marking them makes unannouncedCount
// drop, while unreadCount stays the same until they are opened.
QList<Message> OaData::announceUnread(const QString &userNo)
{
    std::lock_guard lock(mutex_);
    QList<Message> unread;
    for (Message &m : messages_) {
        if (m.to == userNo && !m.read) {
            m.announced = true;
            unread.append(m);
        }
    }
    return unread;
}

// The copy is taken after marking, so it shows read true. Another user's id yields nullopt and
// leaves the message untouched.
std::optional<Message> OaData::openMessage(int id, const QString &userNo)
{
    std::lock_guard lock(mutex_);
    for (Message &m : messages_) {
        if (m.id == id && m.to == userNo) {
            m.announced = true;
            m.read = true;
            return m;
        }
    }
    return std::nullopt;
}

// A new message starts both unread and unannounced, so both counts include it.
int OaData::postMessage(const QString &to, const QString &sender, const QString &subject,
                        const QString &body)
{
    std::lock_guard lock(mutex_);
    Message m;
    m.id = nextMessageId_++;
    m.to = to;
    m.sender = sender;
    m.subject = subject;
    m.body = body;
    m.time = QDateTime::currentDateTime();
    messages_.append(m);
    return m.id;
}

// An unknown path gives an empty string, which routePage treats as no such page.
QString OaData::pageTitle(const QString &path) const
{
    return pages_.value(path);
}

} // namespace oaserver
