#include "SoundPlayer.h"

#include "Pictures.h"
#include "mMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#include <memory>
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
    // Loaded only while a device plays: kept from the first sound played for the rest of the run.
    std::unique_ptr<QLibrary> library;
    HaveDeviceFunction haveDevice = nullptr;
    PlayFunction play = nullptr;
    bool saidOff = false; // "sounds are off" said since sounds last were on
};

Backend& backend()
{
    static Backend b;
    return b;
}

// Loads the plug-in and keeps it when it finds a device. Without one it goes again at once: all
// it made is the look at the devices, which its audio library takes along as it unloads.
bool loadWithDevice(Backend& b)
{
    if (!QFileInfo::exists(libraryPath())) {
        return false;
    }
    auto library = std::make_unique<QLibrary>(libraryPath());
    const auto haveDevice = reinterpret_cast<HaveDeviceFunction>(library->resolve(kHaveDeviceSymbol));
    const auto play = reinterpret_cast<PlayFunction>(library->resolve(kPlaySymbol));
    if (!haveDevice || !play || !haveDevice()) {
        library->unload();
        return false;
    }
    b.library = std::move(library);
    b.haveDevice = haveDevice;
    b.play = play;
    return true;
}

// One look for a device a sound: the plug-in is tried again while none was found, as one may
// appear. Says once, in plain words, when sounds are off, and again only after they were on.
bool haveAudioDevice()
{
    Backend& b = backend();
    const bool any = b.library ? b.haveDevice() : loadWithDevice(b);
    if (!any && !b.saidOff) {
        std::fprintf(stderr, "desktop: no audio device found, so sounds are off\n");
    }
    b.saidOff = !any;
    return any;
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
    backend().path = path;
}

QString libraryPath()
{
    const QString& path = backend().path;
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kFileName) : path;
}

bool loaded()
{
    return backend().library != nullptr;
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
