#pragma once
// setAutoRun: the agent starts with the desktop session through an XDG
// autostart entry "nimbra" that runs the agent's program with the start-up
// delay 60, as the session may not have its tray yet.
#include <QString>

QString autoRunEntryPath();
// Writes (flag true) or removes (false) the entry; false when that failed.
bool setAutoRun(bool flag, const QString& agentProgram);
