#include "SoundPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <utility>

namespace SoundPlayer {
namespace {
Player& installed()
{
    static Player p;
    return p;
}

void playFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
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

} // namespace SoundPlayer
