#include "auto_run.h"

#include "autostart.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAutoRun, "nimbra.autorun")

namespace {
const QString kEntryId = QStringLiteral("nimbra");
}

QString autoRunEntryPath()
{
    return AutoStart::filePath(kEntryId);
}

bool setAutoRun(bool flag, const QString& agentProgram)
{
    AutoStartEntry entry;
    entry.id = kEntryId;
    entry.name = QStringLiteral("Nimbra");
    entry.comment = QStringLiteral("Pellaro");
    // The installed suite's icon; a portable folder has none and the desktop shows its default.
    entry.icon = QStringLiteral("pellaro-nimbra");
    entry.program = agentProgram;
    entry.arguments = {QStringLiteral("60")};
    // The program waits itself; the desktop adds no delay of its own.
    entry.delaySeconds = 0;
    entry.needsTray = true;
    QString error;
    if (!AutoStart::set(entry, flag, &error)) {
        qCWarning(lcAutoRun) << "autostart entry" << (flag ? "not written:" : "not removed:") << error;
        return false;
    }
    return true;
}
