#include "SoundPlayer.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool audioStackMapped()
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = maps.readAll();
    return text.contains("libQt6Multimedia") || text.contains("libpulse") || text.contains("libQt6Network");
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
// sounds are off with a plain message. One process: the plug-in, once loaded, stays.
TEST(SoundPlayer, LoadsTheAudioStackWithTheFirstSoundPlayed)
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
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "desktop: no audio device found, so sounds are off\n");
    EXPECT_FALSE(SoundPlayer::loaded());
    EXPECT_FALSE(audioStackMapped());

    SoundPlayer::setLibraryPath(QStringLiteral(SOUND_PLUGIN));
    SoundPlayer::play(sound);
    EXPECT_TRUE(SoundPlayer::loaded());
    EXPECT_TRUE(audioStackMapped());
}

} // namespace
