#pragma once
// Login sessions of the pages that need a login: a random token in a cookie that
// names the user who logged in with it.

#include <QString>

#include <map>
#include <mutex>
#include <string>

namespace oaserver {

class Sessions {
public:
    static constexpr const char *cookieName = "OASESSIONID";

    // A new session for the user; returns the Set-Cookie value.
    std::string open(const QString &userNo);
    // The user of the session the Cookie header names, empty when none.
    QString userOf(const std::string &cookieHeader) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, QString> users_;
};

} // namespace oaserver
