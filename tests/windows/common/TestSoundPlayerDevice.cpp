#include "SoundPlayer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

using namespace std::chrono_literals;

bool pluginMapped()
{
    QFile maps("/proc/self/maps");
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("libFakeSound");
}

// The stand-in's log, its looks named by where they ran: here (this process) or there (the
// check's); the processes of the looks there are added to elsewhere.
std::string takeLog(const QString& path, QList<qint64>* elsewhere = nullptr)
{
    QFile file(path);
    QByteArray text;
    if (file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
    }
    QFile::remove(path);
    QString named = QString::fromUtf8(text);
    static const QRegularExpression look(QStringLiteral("^look (\\d+)$"), QRegularExpression::MultilineOption);
    for (const auto& m : look.globalMatch(named)) {
        const qint64 pid = m.captured(1).toLongLong();
        if (pid != QCoreApplication::applicationPid() && elsewhere) {
            elsewhere->append(pid);
        }
    }
    named.replace(QRegularExpression(QStringLiteral("^look %1$").arg(QCoreApplication::applicationPid()),
                                     QRegularExpression::MultilineOption),
                  QStringLiteral("look here"));
    named.replace(look, QStringLiteral("look there"));
    return named.toStdString();
}

void setFlag(const char* name, bool on)
{
    if (on) {
        qputenv(name, "1");
    } else {
        qunsetenv(name);
    }
}

// A sound device that comes and goes under a stand-in plug-in, looked for by the ticker's own
// program in a process of its own, whose answer the test holds back while it asks for sounds.
// Nothing is loaded here until a device is found; then the plug-in stays and looks here.
TEST(SoundPlayerDevice, LooksElsewhereUntilADeviceIsFoundAndLoadsThePlugInOnlyThen)
{
    constexpr char off[] = "desktop: no audio device found, so sounds are off\n";
    enum class Answer
    {
        Soon,
        Late,  // held until every sound of the step was asked for
        Never, // held past the deadline
    };
    struct Step
    {
        bool checkProgram; // false: the program to look with is missing
        bool device;
        Answer answer;
        QStringList sounds;
        const char* said;
        bool loaded;
        const char* log;
    };
    const QStringList one{QStringLiteral("msg.wav")};
    const QStringList two{QStringLiteral("msg.wav"), QStringLiteral("promo.wav")};
    const Step steps[] = {
        // A hung look is killed, and its sound is off although there is a device.
        {true, true, Answer::Never, one, off, false, "look there\n"},
        // The look cannot be run: it is made here, and the plug-in goes again without a device.
        {false, false, Answer::Soon, one, "", false, "look here\n"},
        {true, false, Answer::Soon, one, "", false, "look there\n"},
        // Sounds asked for during a look start no other; the latest plays once a device is found.
        {true, false, Answer::Late, two, "", false, "look there\n"},
        {true, true, Answer::Late, two, "", true, "look there\nlook here\nplay promo.wav\n"},
        {true, true, Answer::Soon, one, "", true, "look here\nplay msg.wav\n"},
        // A device gone after sounds played: off again, said again, and the plug-in stays.
        {true, false, Answer::Soon, one, off, true, "look here\n"},
        {true, false, Answer::Soon, one, "", true, "look here\n"},
        {true, true, Answer::Soon, one, "", true, "look here\nplay msg.wav\n"},
    };

    QTemporaryDir dir;
    for (const QString& name : two) {
        TestSupport::writeFile(dir.filePath(name), "RIFF");
    }
    const QString log = dir.filePath(QStringLiteral("log"));
    const QString hold = dir.filePath(QStringLiteral("hold"));
    qputenv("FAKE_SOUND_LOG", QFile::encodeName(log));
    qputenv("FAKE_SOUND_HOLD", QFile::encodeName(hold));
    SoundPlayer::setLibraryPath(QStringLiteral(FAKE_SOUND_PLUGIN));

    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        constexpr auto kDeadline = 5s;
        SoundPlayer::setCheckProgram(step.checkProgram ? QStringLiteral(DESKTOP_PROGRAM) : dir.filePath("none"));
        // Generous where the answer should come: the check starts a whole program.
        SoundPlayer::setCheckDeadline(step.answer == Answer::Never ? kDeadline : 120s);
        setFlag("FAKE_SOUND_DEVICE", step.device);
        const bool held = step.answer != Answer::Soon;
        if (held) {
            TestSupport::writeFile(hold, "");
        }
        QElapsedTimer clock;
        clock.start();
        testing::internal::CaptureStderr();
        for (const QString& name : step.sounds) {
            SoundPlayer::play(dir.filePath(name));
        }
        if (held) {
            EXPECT_TRUE(SoundPlayer::checking());
        }
        if (step.answer == Answer::Late) {
            QFile::remove(hold);
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return !SoundPlayer::checking(); }, 180000));
        const qint64 waited = clock.elapsed();
        QFile::remove(hold);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), step.said);
        EXPECT_EQ(SoundPlayer::loaded(), step.loaded);
        EXPECT_EQ(pluginMapped(), step.loaded);
        QList<qint64> looks;
        EXPECT_EQ(takeLog(log, &looks), step.log);
        if (step.answer == Answer::Never) {
            // Not before the deadline (a coarse timer may fire up to 5 % early).
            EXPECT_GE(waited, std::chrono::milliseconds(kDeadline).count() * 9 / 10);
            for (const qint64 pid : looks) {
                EXPECT_TRUE(::kill(pid_t(pid), 0) == -1 && errno == ESRCH) << "the hung look still runs";
            }
        }
    }
}

} // namespace
