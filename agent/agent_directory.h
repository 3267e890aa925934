#pragma once

#include <QString>

// The agent's directory: the directory of its program file, a portable install that holds
// the companions, sysfile.ini, sysclient.ini, Errors.txt and NewsBeep.wav. Ends with "/".
QString agentDirectory();
// Tests that drive the agent's classes inside a test program point them at a directory of
// their own.
void setAgentDirectoryForTesting(const QString &directory);
