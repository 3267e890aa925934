#pragma once

#include <QString>

// Where the agent finds its programs and where it keeps its files. Both end with "/".
//
// The program folder is the directory of its program file: the companions, Tabsight and
// NewsBeep.wav lie there. A portable folder, one the user may write, holds the agent's files
// as well: sysfile.ini, sysclient.ini, Errors.txt and what the agent downloads. An installed
// agent, whose folder is not the user's to write or is the one the install rules use
// (<prefix>/lib/pellaro), keeps them in the user's own folder, $XDG_DATA_HOME/pellaro/
// (~/.local/share/pellaro/ by default). The agent's directory is the folder of its files; it is the path the agent
// hands to the companions, which read sysclient.ini from it.
QString agentProgramDirectory();
QString agentDirectory();
// Creates the agent's directory when it is the user's own folder and missing, readable by
// the user alone (it holds the settings). False, with the reason, when it cannot be made.
bool prepareAgentDirectory(QString *error = nullptr);
// Tests that drive the agent's classes inside a test program point them at a directory of
// their own, which then holds both the programs and the files.
void setAgentDirectoryForTesting(const QString &directory);
