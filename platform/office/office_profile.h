#pragma once

#include <QString>

#include <memory>

class QLockFile;
class QTemporaryDir;

// A LibreOffice user profile of our own. Its first start builds the profile and takes
// several times longer than a conversion, so profiles are kept below a cache folder
// and reused; each is held through a lock file while one conversion uses it, because
// a second office process on the same profile would hand its work to the first and
// leave at once. A LibreOffice the user has open runs on the user's own profile and
// never meets these.
class OfficeProfile
{
public:
    OfficeProfile();
    ~OfficeProfile();
    OfficeProfile(const OfficeProfile &) = delete;
    OfficeProfile &operator=(const OfficeProfile &) = delete;

    // Takes the first free profile below root (created when missing). When none can
    // be taken there, a fresh profile in a private temporary folder stands in, which
    // is removed on release. False only when not even that can be made.
    bool acquire(const QString &root);
    void release();

    bool isHeld() const { return !m_directory.isEmpty(); }
    QString directory() const { return m_directory; }
    // The form LibreOffice's -env:UserInstallation wants.
    QString installationUrl() const;

    // The cache folder used when the caller names none.
    static QString defaultRoot();

private:
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_scratch;
};
