#include "working_set.h"

#include "app_log.h"

#include <QFile>

namespace WorkingSet {

namespace {
std::optional<qint64> overrideBytes;
}

std::optional<qint64> bytes(qint64 pid)
{
    if (pid == 0 && overrideBytes)
        return overrideBytes;
    const QString path = pid == 0 ? QStringLiteral("/proc/self/status")
                                  : QStringLiteral("/proc/%1/status").arg(pid);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcApp) << "cannot read" << path;
        return std::nullopt;
    }
    // The file is made on reading and reports no size, so it is read whole. The process's
    // own memory is its private anonymous pages and its shared anonymous ones (RssAnon,
    // RssShmem); the file-backed pages of libraries and fonts are shared with the desktop.
    qint64 kb = 0;
    int found = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("RssAnon:") && !line.startsWith("RssShmem:"))
            continue;
        // "RssAnon:     12345 kB"
        const QList<QByteArray> fields = line.mid(line.indexOf(':') + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = fields.value(0).toLongLong(&ok);
        if (!ok || fields.value(1) != "kB")
            break;
        kb += value;
        ++found;
    }
    if (found == 2)
        return kb * 1024;
    qCDebug(lcApp) << "no RssAnon and RssShmem in" << path;
    return std::nullopt;
}

void setOverride(std::optional<qint64> value)
{
    overrideBytes = value;
}

} // namespace WorkingSet
