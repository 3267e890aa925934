/*
 * Plays WAV files and the system beep, offering each request to a test observer first. play()
 * checks that the file exists and an audio output is present. It then reuses one QSoundEffect
 * owned by the application and made on first use, stopping the current sound before starting the
 * next.
 */
#include "sound.h"

#include "app_log.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace Sound {

namespace {

std::function<bool(const Request &)> &observer()
{
    static std::function<bool(const Request &)> current;
    return current;
}

bool notifyObserver(const Request &request)
{
    // With no observer, or one that returns false, the request goes on to the real audio.
    return observer() && observer()(request);
}

// Made on first use: a program that never plays keeps the audio stack unloaded.
QSoundEffect *effect()
{
    // The QPointer turns null if the application-owned player is destroyed, so the next call makes
    // a new one.
    static QPointer<QSoundEffect> player;
    if (!player) {
        player = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(player, &QSoundEffect::statusChanged, player, [] {
            if (player->status() == QSoundEffect::Error)
                qCWarning(lcSound) << "cannot play" << player->source().toLocalFile();
        });
    }
    return player;
}

} // namespace

bool play(const QString &wavPath)
{
    qCInfo(lcSound) << "play" << wavPath;
    if (notifyObserver({Request::Wave, wavPath}))
        return true;
    if (!QFileInfo(wavPath).isFile()) {
        qCWarning(lcSound) << "no sound file" << wavPath;
        return false;
    }
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qCInfo(lcSound) << "no audio output; not playing" << wavPath;
        return false;
    }
    QSoundEffect *player = effect();
    // Stopping first makes a repeated call restart the sound. The source is replaced only when the
    // file differs, so playing the same file again does not reload it.
    player->stop();
    const QUrl source = QUrl::fromLocalFile(QFileInfo(wavPath).absoluteFilePath());
    if (player->source() != source)
        player->setSource(source);
    player->play();
    return true;
}

void beep()
{
    qCInfo(lcSound) << "beep";
    if (notifyObserver({Request::Beep, {}}))
        return;
    QApplication::beep();
}

void setObserver(std::function<bool(const Request &)> newObserver)
{
    observer() = std::move(newObserver);
}

} // namespace Sound
