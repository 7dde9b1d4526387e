#include "SoundPlayer.h"
#include "TestSupport.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool mapped(const char* library)
{
    QFile maps("/proc/self/maps");
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains(library);
}

bool audioStackMapped()
{
    return mapped("libQt6Multimedia") || mapped("libpulse") || mapped("libQt6Network");
}

// A short silent mono sound.
QByteArray silentWave()
{
    const auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i) {
            out.append(char((v >> (8 * i)) & 0xFF));
        }
        return out;
    };
    const QByteArray samples(800, '\0');
    return "RIFF" + le(36 + samples.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(samples.size(), 4) + samples;
}

// The audio stack stays out of the process until a sound is played, and without the plug-in
// sounds are off with a plain message. The real plug-in looks for a device in the ticker's own
// program run for it: where it finds none (a machine without sound, as CI's) neither the plug-in
// nor its audio libraries come into this process; with a device it is loaded and stays.
TEST(SoundPlayer, LoadsTheAudioStackOnlyWhereADeviceIsFound)
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("msg.wav"));
    TestSupport::writeFile(sound, silentWave());
    ASSERT_FALSE(audioStackMapped());

    SoundPlayer::setLibraryPath(QStringLiteral(SOUND_PLUGIN));
    SoundPlayer::play(dir.filePath(QStringLiteral("missing.wav")));
    EXPECT_FALSE(SoundPlayer::loaded());
    EXPECT_FALSE(audioStackMapped());

    SoundPlayer::setLibraryPath(dir.filePath(QStringLiteral("libOddmarkSound.so")));
    testing::internal::CaptureStderr();
    SoundPlayer::play(sound);
    SoundPlayer::play(sound);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "desktop: no audio device found, so sounds are off\n");
    EXPECT_FALSE(SoundPlayer::loaded());
    EXPECT_FALSE(audioStackMapped());

    SoundPlayer::setLibraryPath(QStringLiteral(SOUND_PLUGIN));
    SoundPlayer::setCheckProgram(QStringLiteral(DESKTOP_PROGRAM));
    SoundPlayer::setCheckDeadline(std::chrono::minutes(2));
    testing::internal::CaptureStderr();
    SoundPlayer::play(sound);
    EXPECT_TRUE(QTest::qWaitFor([] { return !SoundPlayer::checking(); }, 180000));
    const std::string said = testing::internal::GetCapturedStderr();
    const bool kept = SoundPlayer::loaded();
    const bool pluginMapped = mapped("libOddmarkSound");
    const bool multimediaMapped = mapped("libQt6Multimedia");
    const bool soundServerMapped = mapped("libpulse");

    // Whether this machine has a device, asked of the plug-in itself.
    QLibrary plugin(QStringLiteral(SOUND_PLUGIN));
    const auto haveDevice =
        reinterpret_cast<SoundPlayer::HaveDeviceFunction>(plugin.resolve(SoundPlayer::kHaveDeviceSymbol));
    ASSERT_NE(haveDevice, nullptr);
    const bool device = haveDevice();
    EXPECT_EQ(kept, device);
    EXPECT_EQ(pluginMapped, device);
    EXPECT_EQ(multimediaMapped, device);
    if (!device) {
        EXPECT_FALSE(soundServerMapped);
        EXPECT_EQ(said, ""); // still off: said once already
    }
}

} // namespace
