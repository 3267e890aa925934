#pragma once

#include <QStringList>

class PellaroApplication;

// Skivara's program start: the launch code, the single-instance test and the window.
// arguments are the command line without the program. Returns the exit code.
int runSkivara(PellaroApplication &app, const QStringList &arguments);
