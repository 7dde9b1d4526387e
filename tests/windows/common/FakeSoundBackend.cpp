// A stand-in sound plug-in: it has a device while FAKE_SOUND_DEVICE is set, and writes each look
// for one and each sound played to the file FAKE_SOUND_LOG names. Its own state would go with it
// when it is unloaded, so the log is a file.
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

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
    note("look\n");
    return std::getenv("FAKE_SOUND_DEVICE") != nullptr;
}

extern "C" Q_DECL_EXPORT void oddmarkPlaySound(const QString& path)
{
    note("play " + QFileInfo(path).fileName().toUtf8() + "\n");
}
