#pragma once
// Sounds: a WAV file played on while the program goes on, and the desktop's beep.
#include <QString>
#include <functional>

namespace Sound {

// Starts playing the WAV file and returns at once. False, with a log line, when there
// is no audio output (as on a display server without sound) or the file cannot be played.
bool play(const QString &wavPath);
// The desktop's alert beep.
void beep();

// Seam: the observer sees every request before it is carried out; returning true means
// it handled the request and nothing is played.
struct Request
{
    enum Kind { Wave, Beep } kind;
    QString path;
};
void setObserver(std::function<bool(const Request &)> observer);

} // namespace Sound
