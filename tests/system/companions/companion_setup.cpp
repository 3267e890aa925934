/*
 * Sets up the agent fixture for the companion tests: prepare puts it on this process's session
 * bus, builds its directory and copies the Skivara and Lumeno programs in. startAgent then waits
 * for the agent's login log line, and environment adds the logging rules.
 */
#include "companion_setup.h"

#include <QFile>

namespace CompanionSetup {

bool prepare(AgentFixture &agent, const QString &serverAddress, const QString &account,
             const QString &password)
{
    agent.useBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    if (!agent.prepare(serverAddress, account, password))
        return false;
    // The first copy that fails stops prepare and makes it return false.
    for (const char *name : {"Skivara", "Lumeno"}) {
        const QString from = QStringLiteral(PELLARO_BIN_DIR "/") + QLatin1String(name);
        const QString to = agent.directory() + QLatin1String(name);
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return false;
    }
    return true;
}

bool startAgent(AgentFixture &agent, int timeoutMs)
{
    return agent.start() && agent.waitForLog("started; online true logged in true", timeoutMs);
}

QProcessEnvironment environment(const AgentFixture &agent)
{
    QProcessEnvironment env = agent.environment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellaro.*=true"));
    return env;
}

} // namespace CompanionSetup
