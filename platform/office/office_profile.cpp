#include "office_profile.h"

#include "office_log.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {
// Enough for every program of the suite converting at once, with room for one
// left locked by a program that is still running.
constexpr int ProfileSlots = 8;
}

OfficeProfile::OfficeProfile() = default;

OfficeProfile::~OfficeProfile()
{
    release();
}

bool OfficeProfile::acquire(const QString &root)
{
    release();
    if (QDir().mkpath(root)) {
        for (int slot = 0; slot < ProfileSlots; ++slot) {
            const QString base = QDir(root).filePath(QStringLiteral("profile-%1").arg(slot));
            auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
            // A conversion may run longer than any age limit; only a holder that is
            // gone makes a lock stale.
            lock->setStaleLockTime(0);
            if (lock->tryLock(0)) {
                m_lock = std::move(lock);
                m_directory = base;
                qCDebug(lcOffice) << "office profile" << m_directory;
                return true;
            }
        }
        qCWarning(lcOffice) << "every office profile below" << root << "is in use";
    } else {
        qCWarning(lcOffice) << "cannot create the office profile folder" << root;
    }
    m_scratch = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pellaro-office-profile-XXXXXX")));
    if (!m_scratch->isValid()) {
        qCWarning(lcOffice) << "cannot create a scratch office profile:" << m_scratch->errorString();
        m_scratch.reset();
        return false;
    }
    m_directory = m_scratch->path();
    qCDebug(lcOffice) << "scratch office profile" << m_directory;
    return true;
}

void OfficeProfile::release()
{
    m_lock.reset();
    m_scratch.reset();
    m_directory.clear();
}

QString OfficeProfile::installationUrl() const
{
    return QUrl::fromLocalFile(m_directory).toString(QUrl::FullyEncoded);
}

QString OfficeProfile::defaultRoot()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    return QDir(cache).filePath(QStringLiteral("pellaro/office"));
}
