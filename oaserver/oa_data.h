#pragma once
// The OA server's people, messages, pages and function list, read once from the
// data folder. Later changes (new messages, read marks) live in memory only: the
// data folder is never written.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace oaserver {

struct User {
    QString userNo;        // the account name of the login form
    int id = 0;            // the numeric user id of the login answer
    QString name;          // display name
    QByteArray passwordMd5; // 32 lower-case hex digits of the GBK password
};

struct Message {
    int id = 0;
    QString to;            // userNo of the receiver
    QString sender;
    QString subject;
    QString body;
    QDateTime time;
    bool announced = false;  // the count no longer reports it: a message list showed it
    bool read = false;       // opened: the list no longer shows it
};

struct FunctionLink {
    QString caption;
    QString path;
};

class OaData {
public:
    // Reads users.json, messages.json, pages.json and sysclient.ini.
    bool load(const QString &dir, QString *error);
    QString dir() const { return dir_; }

    std::optional<User> userByNo(const QString &userNo) const;
    std::optional<User> userById(int id) const;
    QList<User> users() const;
    // The digest the client sent for the user's password: the 32-digit MD5, or
    // for an empty password also the 16-digit short form.
    static bool digestMatches(const User &user, const QString &digest);

    // Messages of the user not opened yet.
    int unreadCount(const QString &userNo) const;
    // Messages of the user that no message list has shown yet: what the count
    // page reports, so a client announces each message once.
    int unannouncedCount(const QString &userNo) const;
    // The user's messages not opened yet, oldest first; they count as announced
    // from now on, and a list shown again (a refresh) shows them again.
    QList<Message> announceUnread(const QString &userNo);
    // The message if it is the user's; it counts as read from now on.
    std::optional<Message> openMessage(int id, const QString &userNo);
    int postMessage(const QString &to, const QString &sender, const QString &subject,
                    const QString &body);

    QByteArray functionListFile() const { return sysclient_; }
    QList<FunctionLink> offeredFunctions() const { return functions_; }
    // Title of a page the server knows, empty when it knows none.
    QString pageTitle(const QString &path) const;

private:
    bool loadUsers(const QString &file, QString *error);
    bool loadMessages(const QString &file, QString *error);
    bool loadPages(const QString &file, QString *error);
    bool loadFunctionList(const QString &file, QString *error);

    QString dir_;
    QList<User> users_;
    QMap<QString, QString> pages_;
    QByteArray sysclient_;
    QList<FunctionLink> functions_;

    mutable std::mutex mutex_;  // guards messages_ and nextMessageId_
    QList<Message> messages_;
    int nextMessageId_ = 1;
};

} // namespace oaserver
