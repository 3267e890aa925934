#pragma once
// The companions beside the real agent: the agent's test fixture (tests/system/agent) runs
// Nimbra from a portable directory on the bus this test is on; Skivara and Lumeno are put
// into that directory, as an install holds them, and run with the agent's environment.
#include "agent_fixture.h"

#include <QProcessEnvironment>

namespace CompanionSetup {

// Builds the agent's directory for account on server, with the companions in it, on this
// process's own session bus. False (with the fixture's errorString()) when it cannot.
bool prepare(AgentFixture &agent, const QString &serverAddress,
             const QString &account = QStringLiteral("demo"),
             const QString &password = QStringLiteral("demo"));

// Starts the agent and waits until it has logged in.
bool startAgent(AgentFixture &agent, int timeoutMs = 60000);

// The agent's environment with the companions' logging on.
QProcessEnvironment environment(const AgentFixture &agent);

} // namespace CompanionSetup
