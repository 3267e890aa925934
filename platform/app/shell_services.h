#pragma once
// The shell's "open" verb: addresses and documents go to the desktop's default program,
// programs are started detached with their arguments passed as they are (no shell reads
// them).
#include <QString>
#include <QStringList>
#include <functional>

namespace Shell {

// Opens an address (http:, https:, mailto:, file:, ...) or a local file or directory
// with the desktop's default program. False when nothing can open it; when the desktop's
// opener finds no program for it later, it tells the user then.
bool open(const QString &addressOrPath);

// Starts a program detached from this one. False when it could not be started.
bool startProgram(const QString &program, const QStringList &arguments = {},
                  const QString &workingDirectory = {});

// Seam: with an observer set, requests go to it instead of the desktop; its return
// value is the result.
struct Request
{
    enum Kind { Open, Start } kind;
    QString target;
    QStringList arguments;
    QString workingDirectory;
};
void setObserver(std::function<bool(const Request &)> observer);

} // namespace Shell
