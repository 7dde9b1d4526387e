#include "ClassRegistry.h"
#include "ServerRegistration.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace ServerRegistration;

class ServerRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("REG_FIXTURE_LOG", log().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qunsetenv("REG_FIXTURE_LOG");
    }

    QString log() const { return home.filePath("entries.log"); }
    QByteArray logged() const { return QFile::exists(log()) ? TestSupport::readFile(log()) : QByteArray(); }

    QTemporaryDir home;
    QByteArray savedConfig;
    Options options{REG_HELPER, 10000};
};

// Alive and not a zombie.
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

TEST_F(ServerRegistrationTest, ResultCodesForFilesThatRunNoEntry)
{
    // A copy of the program for another machine class: not this machine's, so it does not load.
    QByteArray foreign = TestSupport::readFile(REG_PROGRAM);
    foreign[4] = foreign[4] == 2 ? 1 : 2;
    TestSupport::writeFile(home.filePath("foreign"), foreign);

    const struct
    {
        QString path;
        std::int32_t registered;
        std::int32_t unregistered;
    } cases[] = {
        {"", EmptyPath, EmptyPath},           {home.filePath("missing.so"), DoesNotLoad, DoesNotLoad},
        {REG_TEXT, DoesNotLoad, DoesNotLoad}, {home.filePath("foreign"), DoesNotLoad, DoesNotLoad},
        {REG_PROGRAM, NoEntry, NoEntry},      {REG_PLAIN, NoEntry, NoEntry},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterServer(c.path, options), c.registered) << c.path.toStdString();
        EXPECT_EQ(UnregisterServer(c.path, options), c.unregistered) << c.path.toStdString();
    }
    EXPECT_EQ(logged(), "") << "no entry ran";
}

TEST_F(ServerRegistrationTest, AProgramIsLeftUntouchedAndStillRuns)
{
    const auto digest = [] {
        return QCryptographicHash::hash(TestSupport::readFile(REG_PROGRAM), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    EXPECT_EQ(RegisterServer(REG_PROGRAM, options), NoEntry);
    EXPECT_EQ(UnregisterServer(REG_PROGRAM, options), NoEntry);
    EXPECT_EQ(digest(), before);

    QProcess program;
    program.start(REG_PROGRAM, {});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput(), "fixture program ran\n");
}

TEST_F(ServerRegistrationTest, EntriesThatReturnRunInTheHelper)
{
    EXPECT_EQ(RegisterServer(REG_RETURNS, options), Registered);
    EXPECT_EQ(UnregisterServer(REG_RETURNS, options), Unregistered);
    EXPECT_EQ(logged(), "register\nunregister\n");
}

TEST_F(ServerRegistrationTest, ACallerThatIgnoresChildSignalsStillSeesTheEntryEnd)
{
    // Ignoring SIGCHLD is inherited from whoever started the updater; the kernel then reaps the
    // helper on its own, and its end would read as a time-out.
    struct sigaction ignore
    {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved
    {};
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    const std::int32_t registered = RegisterServer(REG_RETURNS, options);
    const std::int32_t unregistered = UnregisterServer(REG_RETURNS, options);
    struct sigaction after
    {};
    sigaction(SIGCHLD, &saved, &after);

    EXPECT_EQ(registered, Registered);
    EXPECT_EQ(unregistered, Unregistered);
    EXPECT_EQ(logged(), "register\nunregister\n");
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the caller's disposition is given back";
}

TEST_F(ServerRegistrationTest, ThePopupLibraryRegistersItsClassAndUnregistersIt)
{
    const QString path = QFileInfo(POPUP_LIBRARY).absoluteFilePath();
    EXPECT_EQ(RegisterServer(path, options), Registered);
    const auto entry = ClassRegistry().findByProgId(QStringLiteral("Popup.DisplayMsg"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->libraryPath, path);
    EXPECT_EQ(UnregisterServer(path, options), Unregistered);
    EXPECT_FALSE(ClassRegistry().findByProgId(QStringLiteral("Popup.DisplayMsg")));
}

TEST_F(ServerRegistrationTest, AnEntryPastTheTimeOutIsStoppedWithEverythingItStarted)
{
    options.timeoutMs = 300;
    for (const bool unregister : {false, true}) {
        QFile::remove(log());
        QElapsedTimer clock;
        clock.start();
        const std::int32_t result =
            unregister ? UnregisterServer(REG_SLEEPS, options) : RegisterServer(REG_SLEEPS, options);
        // The entry sleeps for two minutes: the call comes back with the time-out, not with it.
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(result, unregister ? UnregisterTimedOut : RegisterTimedOut);

        const QList<QByteArray> pids = logged().trimmed().split(' ');
        ASSERT_EQ(pids.size(), 2) << logged().toStdString();
        for (const QByteArray& pid : pids) {
            // The helper is reaped at once; its child may wait a moment for whoever adopts it.
            bool gone = false;
            for (int i = 0; i < 100 && !gone; ++i) {
                gone = !running(pid_t(pid.toInt()));
                if (!gone) {
                    QThread::msleep(50);
                }
            }
            EXPECT_TRUE(gone) << "process " << pid.toStdString() << " still runs";
        }
    }
}

TEST_F(ServerRegistrationTest, ACrashInTheEntryIsAnOtherCode)
{
    for (const std::int32_t result : {RegisterServer(REG_CRASHES, options), UnregisterServer(REG_CRASHES, options)}) {
        EXPECT_GT(result, EmptyPath) << "not one of the codes 0 to 7";
    }
}

TEST_F(ServerRegistrationTest, AMissingHelperStartsNothing)
{
    options.helper = home.filePath("no-such-helper");
    EXPECT_EQ(RegisterServer(REG_RETURNS, options), NotStarted);
    EXPECT_EQ(UnregisterServer(REG_RETURNS, options), NotStarted);
    EXPECT_EQ(logged(), "");
}

} // namespace
