#pragma once

class QProcess;

// The office suite's start script runs a splash launcher that runs the real office
// process as its child. Ending only the direct child would leave the office process
// behind, holding the profile, so the whole tree is started in a process group of its
// own and ended as one.
void startInOwnProcessGroup(QProcess &process);
void killProcessGroup(const QProcess &process);
