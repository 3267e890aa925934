#pragma once

#include <QString>
#include <QStringList>

class PellaroApplication;

// The link tool's program start: its two arguments, the single window per mode and
// document, then the window.
struct QuilletStart
{
    bool run = false;   // false: the program ends with exitCode, without a window
    int exitCode = 0;
    int mode = 0;
    QString document;   // absolute path
    QString caption;
};

// Reads the command line (without the program) and looks for a window of the same
// mode and document: one that is open is brought to the front and this start ends
// with the message "当前系统程序正在运行中！". A wrong argument count or a document that
// is not there ends the start without a word; a mode that is not a number with an
// error box.
QuilletStart checkQuilletStart(const QStringList &arguments);

// The whole program after the application object exists. Returns the exit code.
int runQuillet(PellaroApplication &app, const QStringList &arguments);
