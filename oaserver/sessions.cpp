/*
 * Issues random session tokens, maps each to a user number in a map guarded by a mutex, and
 * answers which user a Cookie header's session cookie belongs to.
 */
#include "sessions.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace oaserver {

std::string Sessions::open(const QString &userNo)
{
    // Four random 32-bit words give 16 bytes, which hex-encode to a 32-character token.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    std::string token = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toStdString();
    {
        std::lock_guard lock(mutex_);
        users_[token] = userNo;
    }
    return std::string(cookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax";
}

QString Sessions::userOf(const std::string &cookieHeader) const
{
    const std::string key = std::string(cookieName) + "=";
    size_t pos = 0;
    std::lock_guard lock(mutex_);
    while (pos < cookieHeader.size()) {
        size_t end = cookieHeader.find(';', pos);
        if (end == std::string::npos)
            end = cookieHeader.size();
        std::string item = cookieHeader.substr(pos, end - pos);
        size_t first = item.find_first_not_of(' ');
        // Blanks after each ';' are skipped. A pair with this cookie name but an unknown token is
        // passed over and the scan goes on, so a later pair with the same name can still match.
        if (first != std::string::npos && item.compare(first, key.size(), key) == 0) {
            auto it = users_.find(item.substr(first + key.size()));
            if (it != users_.end())
                return it->second;
        }
        pos = end + 1;
    }
    return {};
}

} // namespace oaserver
