#include "SoundPlayer.h"

#include "Pictures.h"
#include "mMain.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace SoundPlayer {
namespace {
Player& installed()
{
    static Player p;
    return p;
}

// The audio back-end reports a missing sound server in its own words as it starts; the first
// look at the devices runs under this handler, and the program says it once in plain words.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

bool haveAudioDevice()
{
    static bool started = false;
    if (!started) {
        started = true;
        const QtMessageHandler previous = qInstallMessageHandler(dropMessage);
        const bool any = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(previous);
        if (!any) {
            std::fprintf(stderr, "desktop: no audio device found, so sounds are off\n");
        }
        return any;
    }
    return !QMediaDevices::audioOutputs().isEmpty();
}

void playFile(const QString& path)
{
    if (!QFileInfo(path).isFile() || !haveAudioDevice()) {
        return;
    }
    // One effect for the program: a new sound replaces the one playing, as the system's sound call does.
    // It belongs to the application so that it goes before the audio system does.
    static QPointer<QSoundEffect> effect;
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
    }
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}
} // namespace

void setPlayer(Player player)
{
    installed() = std::move(player);
}

void play(const QString& path)
{
    if (const auto& p = installed()) {
        p(path);
        return;
    }
    playFile(path);
}

void playImage(const QString& name)
{
    const QString path = Pictures::imageFile(name);
    play(path.isEmpty() ? gImagesPath + QLatin1Char('/') + name : path);
}

} // namespace SoundPlayer
