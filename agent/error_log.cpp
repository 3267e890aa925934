/*
 * Appends timestamped one-line entries to Errors.txt; any failure is reported on the debug log
 * only and returned as false.
 */
#include "error_log.h"

#include "agent_directory.h"
#include "ansi_text.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcErrorLog, "nimbra.errorlog")

QString errorLogPath()
{
    return agentDirectory() + QStringLiteral("Errors.txt");
}

bool logError(const QString &text)
{
    // One entry per line: a server answer or a tip may carry line breaks of its own.
    QString flat = text;
    // Control characters below 0x20, such as CR, LF and tab, become spaces, so "a\nb" is logged as
    // "a b".
    for (QChar &c : flat)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                         + QStringLiteral("  ") + flat + QStringLiteral("\r\n");
    const QByteArray bytes = Ansi::fromUnicode(line);
    // The file is opened on every call in append mode, which creates it when it is missing.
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
