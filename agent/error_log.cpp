#include "error_log.h"

#include "agent_directory.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QStringEncoder>

Q_LOGGING_CATEGORY(lcErrorLog, "nimbra.errorlog")

QString errorLogPath()
{
    return agentDirectory() + QStringLiteral("Errors.txt");
}

bool LogError(const QString &text)
{
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                         + QStringLiteral("  ") + text + QStringLiteral("\r\n");
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(line);
    QFile file(errorLogPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcErrorLog) << "cannot open" << file.fileName() << file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        qCWarning(lcErrorLog) << "cannot write" << file.fileName() << file.errorString();
        return false;
    }
    return true;
}
