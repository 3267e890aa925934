/*
 * Keeps a bounded in-memory log of received requests. head() formats a request's line and headers.
 * add() numbers, cuts and appends an entry, then drops the oldest entries while over entryLimit or
 * byteLimit. text() filters entries by their first line. mutex_ guards all state, so workers may
 * add concurrently.
 */
#include "request_log.h"

namespace oaserver {

QByteArray RequestLog::head(const httplib::Request &req)
{
    QByteArray out = "=== " + QByteArray::fromStdString(req.method) + ' '
        + QByteArray::fromStdString(req.target) + '\n';
    for (const auto &[name, value] : req.headers) {
        // The library adds the peer address as pseudo-headers; they were not sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        out += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + '\n';
    }
    out += '\n';
    return out;
}

void RequestLog::add(const QByteArray &entry)
{
    std::lock_guard lock(mutex_);
    QByteArray numbered = entry;
    // Only entries starting with === get a number, but next_ advances for each entry, so the
    // numbers shown can skip.
    if (numbered.startsWith("=== "))
        numbered.insert(4, QByteArray::number(next_) + ' ');
    ++next_;
    const qsizetype headEnd = numbered.indexOf("\n\n");
    // The body limit counts from the first blank line: a 200-byte head with a 2 MiB body keeps 200
    // bytes plus 1 MiB.
    const qsizetype limit = (headEnd < 0 ? 0 : headEnd + 2) + bodyLimit;
    if (numbered.size() > limit)
        numbered = numbered.left(limit) + "\n(cut off after " + QByteArray::number(bodyLimit) + " bytes)";
    if (!numbered.endsWith('\n'))
        numbered += '\n';
    numbered.squeeze();
    bytes_ += numbered.size();
    entries_.append(numbered);
    while (entries_.size() > entryLimit || bytes_ > byteLimit) {
        bytes_ -= entries_.constFirst().size();
        entries_.removeFirst();
    }
}

QByteArray RequestLog::text(const QByteArray &filter) const
{
    std::lock_guard lock(mutex_);
    QByteArray out;
    for (const QByteArray &e : entries_) {
        if (!filter.isEmpty()) {
            // add() ends every entry with '\n', so eol is found and only the first line is
            // searched.
            const qsizetype eol = e.indexOf('\n');
            if (!e.left(eol).contains(filter))
                continue;
        }
        out += e;
    }
    return out;
}

void RequestLog::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

} // namespace oaserver
