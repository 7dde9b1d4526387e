#include "SoundPlayer.h"

#include "Pictures.h"
#include "mMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QProcess>
#include <QTimer>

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
    QString checkProgram;
    std::chrono::milliseconds checkDeadline{5000};
    // Loaded only once a device was found, then kept for the rest of the run.
    std::unique_ptr<QLibrary> library;
    HaveDeviceFunction haveDevice = nullptr;
    PlayFunction play = nullptr;
    bool saidOff = false;     // "sounds are off" said since sounds last were on
    QPointer<QProcess> check; // the look for a device in another process
    QString waiting;          // the latest sound asked for while it runs
};

Backend& backend()
{
    static Backend b;
    return b;
}

struct Entries
{
    HaveDeviceFunction haveDevice = nullptr;
    PlayFunction play = nullptr;
};

Entries resolve(QLibrary& library)
{
    Entries e{reinterpret_cast<HaveDeviceFunction>(library.resolve(kHaveDeviceSymbol)),
              reinterpret_cast<PlayFunction>(library.resolve(kPlaySymbol))};
    return e.haveDevice && e.play ? e : Entries{};
}

// Loads the plug-in and keeps it when it finds a device. Without one it goes again at once,
// taking Qt Multimedia with it (the sound server's client library stays).
bool loadWithDevice(Backend& b)
{
    if (!QFileInfo::exists(libraryPath())) {
        return false;
    }
    auto library = std::make_unique<QLibrary>(libraryPath());
    const Entries e = resolve(*library);
    if (!e.haveDevice || !e.haveDevice()) {
        library->unload();
        return false;
    }
    b.library = std::move(library);
    b.haveDevice = e.haveDevice;
    b.play = e.play;
    return true;
}

// Says once, in plain words, when sounds are off, and again only after they were on.
bool soundsOn(Backend& b, bool any)
{
    if (!any && !b.saidOff) {
        std::fprintf(stderr, "desktop: no audio device found, so sounds are off\n");
    }
    b.saidOff = !any;
    return any;
}

void playHere(Backend& b, const QString& path)
{
    if (soundsOn(b, b.library ? b.haveDevice() : loadWithDevice(b)) && QFileInfo(path).isFile()) {
        b.play(path);
    }
}

QString checkProgram()
{
    const QString& program = backend().checkProgram;
    return program.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/desktop") : program;
}

// The answer of the look in another process. Only one that could not be run at all is made
// here instead, so no machine with a device is silenced; one that crashed or hung could do the
// same in the ticker, so that sound is off and the next one looks again.
void checked(QProcess* process, int exitCode)
{
    Backend& b = backend();
    if (b.check != process) {
        return;
    }
    b.check = nullptr;
    process->deleteLater();
    const QString path = std::exchange(b.waiting, QString());
    if (exitCode == DeviceFound || exitCode < 0) {
        playHere(b, path);
    } else {
        soundsOn(b, false);
    }
}

void startCheck(Backend& b, const QString& path)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(checkProgram());
    process->setArguments({QString::fromLatin1(kCheckOption), libraryPath()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    b.check = process;
    b.waiting = path;
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        checked(process, status == QProcess::NormalExit ? code : NoDevice);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            checked(process, -1);
        }
    });
    QTimer::singleShot(b.checkDeadline, process, [process] { process->kill(); });
    process->start();
}

void playFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        return;
    }
    Backend& b = backend();
    if (b.check) {
        b.waiting = path;
    } else if (b.library || !QCoreApplication::instance()) {
        playHere(b, path);
    } else if (!QFileInfo::exists(libraryPath())) {
        soundsOn(b, false);
    } else {
        startCheck(b, path);
    }
}
} // namespace

CheckExit checkForDevice(const QString& library)
{
    QLibrary plugin(library);
    const Entries e = resolve(plugin);
    if (!e.haveDevice) {
        return NoPlugin;
    }
    return e.haveDevice() ? DeviceFound : NoDevice;
}

void setLibraryPath(const QString& path)
{
    backend().path = path;
}

QString libraryPath()
{
    const QString& path = backend().path;
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kFileName) : path;
}

void setCheckProgram(const QString& program)
{
    backend().checkProgram = program;
}

void setCheckDeadline(std::chrono::milliseconds deadline)
{
    backend().checkDeadline = deadline;
}

bool checking()
{
    return backend().check != nullptr;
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
