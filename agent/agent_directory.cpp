#include "agent_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString &overrideDirectory()
{
    static QString directory;
    return directory;
}

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// A folder the user may not write, or the one the install rules put the programs in
// (<prefix>/lib/pellaro): root may write anywhere, and an administrator's files do not
// belong among the installed programs either.
bool isInstalledFolder(const QString &programDirectory)
{
    const QFileInfo folder(programDirectory);
    return !folder.isWritable() || folder.canonicalFilePath().endsWith(QLatin1String("/lib/pellaro"));
}

} // namespace

QString agentProgramDirectory()
{
    return withSlash(overrideDirectory().isEmpty() ? QCoreApplication::applicationDirPath()
                                                   : overrideDirectory());
}

QString agentDirectory()
{
    if (!overrideDirectory().isEmpty())
        return withSlash(overrideDirectory());
    // Decided once: the files stay in one place for the whole run.
    static const QString directory = [] {
        const QString programs = agentProgramDirectory();
        if (!isInstalledFolder(programs))
            return programs;
        return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/pellaro"));
    }();
    return directory;
}

bool prepareAgentDirectory(QString *error)
{
    const QString directory = agentDirectory();
    if (directory == agentProgramDirectory() || QFileInfo::exists(directory))
        return true;
    // Private from the start: no moment in which others could look in.
    const QFileInfo folder(directory.chopped(1));
    if (!QDir().mkpath(folder.absolutePath())
        || !folder.absoluteDir().mkdir(folder.fileName(), QFileDevice::ReadOwner
                                                              | QFileDevice::WriteOwner
                                                              | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(directory);
        return false;
    }
    return true;
}

void setAgentDirectoryForTesting(const QString &directory)
{
    overrideDirectory() = directory;
}
