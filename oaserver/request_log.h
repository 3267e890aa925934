#pragma once
// What the server received, for tests: every request but the administration
// ones, with its headers and body (bodies byte for byte as received, cut after
// 1 MiB; multipart uploads listed part by part, files by name and size). The
// newest entries are kept, at most entryLimit of them and byteLimit bytes.

#include <QByteArray>
#include <QList>

#include <httplib.h>

#include <mutex>

namespace oaserver {

class RequestLog {
public:
    static constexpr qsizetype bodyLimit = 1024 * 1024;
    static constexpr qsizetype entryLimit = 2000;
    static constexpr qsizetype byteLimit = 16 * 1024 * 1024;

    // The head of an entry: "=== METHOD TARGET", the headers and a blank line.
    static QByteArray head(const httplib::Request &req);
    // Appends an entry; it gets its number ("=== 7 POST /...") here.
    void add(const QByteArray &entry);
    // Entries whose first line contains filter (all when empty), in order.
    QByteArray text(const QByteArray &filter) const;
    void clear();

private:
    mutable std::mutex mutex_;
    QList<QByteArray> entries_;
    qsizetype bytes_ = 0;
    qint64 next_ = 1;
};

} // namespace oaserver
