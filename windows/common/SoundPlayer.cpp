#include "SoundPlayer.h"

#include "Pictures.h"
#include "mMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#include <utility>

namespace SoundPlayer {
namespace {
Player& installed()
{
    static Player p;
    return p;
}

struct Backend
{
    QString path;
    bool tried = false;
    QLibrary* library = nullptr; // kept loaded for the rest of the run
    HaveDeviceFunction haveDevice = nullptr;
    PlayFunction play = nullptr;
};

Backend& backend()
{
    static Backend b;
    return b;
}

// Loads the plug-in on the first sound; says once, in plain words, when sounds are off.
bool haveAudioDevice()
{
    Backend& b = backend();
    if (!b.tried) {
        b.tried = true;
        if (QFileInfo::exists(libraryPath())) {
            delete b.library; // an earlier place that did not load
            b.library = new QLibrary(libraryPath());
            b.haveDevice = reinterpret_cast<HaveDeviceFunction>(b.library->resolve(kHaveDeviceSymbol));
            b.play = reinterpret_cast<PlayFunction>(b.library->resolve(kPlaySymbol));
            if (!b.haveDevice || !b.play) {
                b.haveDevice = nullptr;
                b.play = nullptr;
            }
        }
        const bool any = b.haveDevice && b.haveDevice();
        if (!any) {
            std::fprintf(stderr, "desktop: no audio device found, so sounds are off\n");
        }
        return any;
    }
    return b.haveDevice && b.haveDevice();
}

void playFile(const QString& path)
{
    if (QFileInfo(path).isFile() && haveAudioDevice()) {
        backend().play(path);
    }
}
} // namespace

void setLibraryPath(const QString& path)
{
    Backend& b = backend();
    b.path = path;
    if (!b.play) {
        b.tried = false;
    }
}

QString libraryPath()
{
    const QString& path = backend().path;
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kFileName) : path;
}

bool loaded()
{
    return backend().play != nullptr;
}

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
