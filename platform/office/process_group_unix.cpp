#include "process_group.h"

#include <QProcess>

#include <signal.h>
#include <unistd.h>

void startInOwnProcessGroup(QProcess &process)
{
    process.setChildProcessModifier([] { ::setsid(); });
}

void killProcessGroup(const QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    // The group id is the leader's pid (setsid in the child); killing the group also
    // reaches grandchildren that were started after the leader.
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
}
