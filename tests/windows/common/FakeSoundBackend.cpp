// A stand-in sound plug-in: it has a device while FAKE_SOUND_DEVICE is set, and writes each look
// for one (with the process that made it) and each sound played to the file FAKE_SOUND_LOG names.
// Its own state would go with it when it is unloaded, so the log is a file. While the file
// FAKE_SOUND_HOLD names exists, a look waits for it to go (at most a minute): a late answer.
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

void note(const QByteArray& line)
{
    if (const char* path = std::getenv("FAKE_SOUND_LOG")) {
        if (std::FILE* log = std::fopen(path, "a")) {
            std::fputs(line.constData(), log);
            std::fclose(log);
        }
    }
}

} // namespace

extern "C" Q_DECL_EXPORT bool oddmarkHaveAudioDevice()
{
    note("look " + QByteArray::number(::getpid()) + "\n");
    if (const char* hold = std::getenv("FAKE_SOUND_HOLD")) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (QFileInfo::exists(QString::fromLocal8Bit(hold)) && std::chrono::steady_clock::now() < until) {
            QThread::msleep(10);
        }
    }
    return std::getenv("FAKE_SOUND_DEVICE") != nullptr;
}

extern "C" Q_DECL_EXPORT void oddmarkPlaySound(const QString& path)
{
    note("play " + QFileInfo(path).fileName().toUtf8() + "\n");
}
