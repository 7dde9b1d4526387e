#include "ClassRegistry.h"
#include "DemoServer.h"
#include "DemoTestServer.h"
#include "FetchwellIdentity.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

const QStringList kPrograms = {"desktop", "fetchwell", "libPopup.so", "regentry", "upkeeper"};
const QByteArray kMarker = "\nnewer version\n";

class UpdaterEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ticker the updater leaves behind becomes this process's child, so the test can end it.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ASSERT_TRUE(home.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        folder = home.filePath("program");
        ASSERT_NO_FATAL_FAILURE(DemoTestServer::installPrograms(folder, true));

        // The new version: the installed programs with a few bytes more at the end, which the
        // loader ignores, and a newer time.
        const QString version = home.filePath("version");
        QDir().mkpath(version);
        for (const QString& name : kPrograms) {
            const QString path = version + "/" + name;
            TestSupport::writeFile(path, TestSupport::readFile(folder + "/" + name) + kMarker);
            QFile::setPermissions(path, QFile::permissions(folder + "/" + name));
        }

        ASSERT_NO_FATAL_FAILURE(DemoTestServer::start(server, version));
        DemoTestServer::listServer(folder, server->baseUrl());
    }

    void TearDown() override
    {
        for (const pid_t pid : tickers) {
            end(pid);
        }
        const auto bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            const auto pid = bus.interface()->servicePid(Fetchwell::kBusName);
            if (pid.isValid() && pid.value() > 0) {
                end(pid_t(pid.value()));
            }
        }
        if (server) {
            server->stop();
        }
        qputenv("XDG_CONFIG_HOME", savedConfig);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    // Ends a process this test started (directly or through the updater) and reaps it.
    static void end(pid_t pid)
    {
        kill(pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) != 0) {
                return;
            }
            QTest::qWait(50);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    // The requests since the last clearRequests().
    QStringList requests() { return server->requestLog().mid(cleared); }
    void clearRequests() { cleared = int(server->requestLog().size()); }
    bool requested(const QString& text) { return requests().join("\n").contains(text); }
    // What the updater and the ticker it started wrote to their standard error.
    std::string said() const { return TestSupport::readFile(home.filePath("upkeeper.err")).toStdString(); }

    // Runs the updater to its end; the pid of the ticker it started, 0 when none.
    pid_t runUpdater()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        QProcess updater;
        updater.setProcessEnvironment(env);
        updater.setStandardOutputFile(QProcess::nullDevice());
        // The ticker inherits the updater's channels: a file, so nothing waits for it to close them.
        const QString output = home.filePath("upkeeper.err");
        updater.setStandardErrorFile(output);
        updater.start(folder + "/upkeeper", {});
        EXPECT_TRUE(updater.waitForFinished(120000));
        EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(updater.exitCode(), 0);
        const QString text = QString::fromLocal8Bit(TestSupport::readFile(output));
        const auto match = QRegularExpression("started .*/desktop \\(pid (\\d+)\\)").match(text);
        EXPECT_TRUE(match.hasMatch()) << text.toStdString();
        const pid_t pid = match.hasMatch() ? pid_t(match.captured(1).toInt()) : 0;
        if (pid > 0) {
            tickers << pid;
        }
        return pid;
    }

    QTemporaryDir home;
    QByteArray savedConfig;
    QString folder;
    std::unique_ptr<DemoServer> server;
    int cleared = 0;
    QList<pid_t> tickers;
};

TEST_F(UpdaterEndToEnd, ReplacesTheProgramsReregistersThePopupLibraryAndStartsTheTicker)
{
    // An old registration that names another file: the update must name the new one.
    ASSERT_TRUE(ClassRegistry().registerInproc("{28B7D694-E594-4726-B322-2F37D07A6235}", "Popup.DisplayMsg",
                                               home.filePath("old/libPopup.so")));

    const pid_t ticker = runUpdater();
    ASSERT_GT(ticker, 0);
    EXPECT_TRUE(requested("GET /resources/desktop.zip")) << requests().join("\n").toStdString();
    for (const QString& name : kPrograms) {
        const QString path = folder + "/" + name;
        // The ticker may already have fetched upkeeper.exe over the updater; it is the same file.
        EXPECT_TRUE(TestSupport::readFile(path).endsWith(kMarker)) << name.toStdString();
        EXPECT_TRUE(QFileInfo(path).isExecutable()) << name.toStdString();
    }
    EXPECT_EQ(QFileInfo(folder + "/desktop.zip").size(), 1);
    const auto popup = ClassRegistry().findByProgId("Popup.DisplayMsg");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->libraryPath, folder + "/libPopup.so");

    // The new ticker comes up against the demo server.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return requested("getObjectsByModule") && requested("/resources/100.zip"); }, 60000))
        << requests().join("\n").toStdString();
    EXPECT_EQ(waitpid(ticker, nullptr, WNOHANG), 0) << "the ticker runs; it said:\n" << said();
    end(ticker);
    tickers.clear();

    // Nothing changed on the server: the second run only asks.
    clearRequests();
    const QDateTime before = QFileInfo(folder + "/desktop").lastModified();
    ASSERT_GT(runUpdater(), 0);
    EXPECT_TRUE(requested("HEAD /resources/desktop.zip")) << requests().join("\n").toStdString();
    EXPECT_FALSE(requested("GET /resources/desktop.zip")) << requests().join("\n").toStdString();
    EXPECT_EQ(QFileInfo(folder + "/desktop").lastModified(), before);
}

TEST_F(UpdaterEndToEnd, AServedTickerNamedInAnotherCaseReplacesTheInstalledOneAndStarts)
{
    // The version names its ticker "Desktop"; "desktop" is installed. The new content goes in under
    // the installed name, which is the one unregistered, registered and started.
    ASSERT_TRUE(server);
    server->stop();
    const QString version = home.filePath("version");
    ASSERT_TRUE(QFile::rename(version + "/desktop", version + "/Desktop"));
    ASSERT_NO_FATAL_FAILURE(DemoTestServer::start(server, version));
    DemoTestServer::listServer(folder, server->baseUrl());

    const pid_t ticker = runUpdater();
    ASSERT_GT(ticker, 0);
    EXPECT_EQ(QDir(folder).entryList({"desktop"}, QDir::Files), QStringList{"desktop"});
    EXPECT_TRUE(TestSupport::readFile(folder + "/desktop").endsWith(kMarker));
    EXPECT_TRUE(QFileInfo(folder + "/desktop").isExecutable());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return requested("getObjectsByModule") && requested("/resources/100.zip"); }, 60000))
        << requests().join("\n").toStdString();
    EXPECT_EQ(waitpid(ticker, nullptr, WNOHANG), 0) << "the ticker runs; it said:\n" << said();
}

} // namespace
