#include "agent_directory.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideDirectory()
{
    static QString directory;
    return directory;
}
} // namespace

QString agentDirectory()
{
    QString dir = overrideDirectory().isEmpty() ? QCoreApplication::applicationDirPath()
                                                : overrideDirectory();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void setAgentDirectoryForTesting(const QString &directory)
{
    overrideDirectory() = directory;
}
