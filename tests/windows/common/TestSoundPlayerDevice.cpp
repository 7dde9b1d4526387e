#include "SoundPlayer.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool pluginMapped()
{
    QFile maps("/proc/self/maps");
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("libFakeSound");
}

QByteArray takeLog(const QString& path)
{
    QFile file(path);
    QByteArray text;
    if (file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
    }
    QFile::remove(path);
    return text;
}

// A sound device that comes and goes under a stand-in plug-in. Without a device the plug-in is
// unloaded after its one look; the next sound looks again, and a device found keeps it loaded.
TEST(SoundPlayerDevice, UnloadsThePlugInWithoutADeviceAndLooksAgainWithTheNextSound)
{
    constexpr char off[] = "desktop: no audio device found, so sounds are off\n";
    struct Step
    {
        bool device;
        const char* said;
        bool loaded;
        const char* log;
    };
    const Step steps[] = {
        {false, off, false, "look\n"},
        {false, "", false, "look\n"},
        {true, "", true, "look\nplay msg.wav\n"},
        {true, "", true, "look\nplay msg.wav\n"},
        // A device gone after sounds played: off again, said again, and the plug-in stays.
        {false, off, true, "look\n"},
        {false, "", true, "look\n"},
        {true, "", true, "look\nplay msg.wav\n"},
    };

    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("msg.wav"));
    TestSupport::writeFile(sound, "RIFF");
    const QString log = dir.filePath(QStringLiteral("log"));
    qputenv("FAKE_SOUND_LOG", QFile::encodeName(log));
    SoundPlayer::setLibraryPath(QStringLiteral(FAKE_SOUND_PLUGIN));

    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        if (step.device) {
            qputenv("FAKE_SOUND_DEVICE", "1");
        } else {
            qunsetenv("FAKE_SOUND_DEVICE");
        }
        testing::internal::CaptureStderr();
        SoundPlayer::play(sound);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), step.said);
        EXPECT_EQ(SoundPlayer::loaded(), step.loaded);
        EXPECT_EQ(pluginMapped(), step.loaded);
        EXPECT_EQ(takeLog(log), step.log);
    }
}

} // namespace
