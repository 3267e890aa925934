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
    // The file is made on reading and reports no size, so it is read whole.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:"))
            continue;
        // "VmRSS:     12345 kB"
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        bool ok = false;
        const qint64 kb = fields.value(0).toLongLong(&ok);
        if (ok && fields.value(1) == "kB")
            return kb * 1024;
        break;
    }
    qCDebug(lcApp) << "no VmRSS in" << path;
    return std::nullopt;
}

void setOverride(std::optional<qint64> value)
{
    overrideBytes = value;
}

} // namespace WorkingSet
