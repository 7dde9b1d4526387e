/*
 * Runs the real run script inside a throwaway checkout and checks how it gives up when the demo
 * server it starts never becomes reachable. makeCheckout builds the checkout; each test then sets
 * the port with ODDMARK_DEMO_PORT and the wait limit with ODDMARK_DEMO_WAIT, and points HOME and
 * XDG_CONFIG_HOME into the temporary directory. The parameterized cases cover a server that never
 * listens and one that exits at once. A separate test covers a server that ends while another
 * program answers on its port. Every test reads the script's standard error after it finishes,
 * then checks for exit code 1 and the expected messages.
 */
#include "ClosedPort.h"
#include "TestHttpServer.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A checkout with the real run script, a setup that installs nothing and a project whose build
// lays out only the given demo server and a desktop.ini, so the script reaches its wait in a second.
void makeCheckout(const QString& root, const QByteArray& demoServer)
{
    const QDir dir(root);
    ASSERT_TRUE(dir.mkpath(QStringLiteral("scripts")));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(ODDMARK_SOURCE_DIR "/scripts/run"), dir.filePath(QStringLiteral("scripts/run"))));
    TestSupport::writeFile(dir.filePath(QStringLiteral("scripts/setup")), "#!/bin/sh\nexit 0\n");
    TestSupport::writeFile(dir.filePath(QStringLiteral("oddmark-demo")), demoServer);
    TestSupport::writeFile(dir.filePath(QStringLiteral("desktop.ini")), "[DESKTOP]\r\n1URL=http://example.invalid\r\n");
    TestSupport::writeFile(dir.filePath(QStringLiteral("CMakeLists.txt")),
                           "cmake_minimum_required(VERSION 3.25)\n"
                           "project(StandIn NONE)\n"
                           "file(COPY oddmark-demo DESTINATION ${CMAKE_BINARY_DIR}/demo\n"
                           "     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)\n"
                           "install(FILES desktop.ini DESTINATION .)\n");
    for (const char* script : {"scripts/run", "scripts/setup"}) {
        QFile file(dir.filePath(QString::fromLatin1(script)));
        // The run and setup scripts are started directly, so they need the execute bit;
        // setPermissions replaces every bit, leaving group and others with none.
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
}

// name serves both as the printed case name and, in the test body, to pick the timing check for
// NeverListens.
struct WaitCase
{
    const char* name;
    QByteArray demoServer;
    const char* message; // what the script says on its standard error
};

// Lets gtest print a failing parameter as its name instead of dumping the struct's bytes.
void PrintTo(const WaitCase& c, std::ostream* out)
{
    *out << c.name;
}

class RunScriptWait : public testing::TestWithParam<WaitCase>
{};

TEST_P(RunScriptWait, StopsWithAClearMessageAndTheServerLog)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    makeCheckout(root.path(), GetParam().demoServer);
    ClosedPort port;
    // The test stops here unless ClosedPort::port() gives a positive number, so no invalid port
    // reaches the script.
    ASSERT_GT(port.port(), 0);
    // The NeverListens case later checks that at least 3000 ms passed, which proves the script
    // really waited this long.
    constexpr int kWaitSeconds = 3;

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODDMARK_DEMO_PORT"), QString::number(port.port()));
    environment.insert(QStringLiteral("ODDMARK_DEMO_WAIT"), QString::number(kWaitSeconds));
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    run.setProcessEnvironment(environment);
    QElapsedTimer clock;
    // Started just before the script, so elapsed() covers the whole run, including setup and
    // build.
    clock.start();
    run.start(root.filePath(QStringLiteral("scripts/run")), {});
    // Far beyond the wait: a script that keeps waiting fails here instead of hanging the suite.
    ASSERT_TRUE(run.waitForFinished((kWaitSeconds + 60) * 1000)) << "the run script is still waiting";
    // Read only after the process finishes, so the text holds everything the script wrote to
    // standard error.
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());

    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1) << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QLatin1String(GetParam().message))) << qPrintable(errors);
    // The server's own words reach the terminal from its log.
    EXPECT_TRUE(errors.contains(QLatin1String("stand-in server starting"))) << qPrintable(errors);
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("build/program/desktop"))));
    // The script stops the server it started.
    const QString pidFile = root.filePath(QStringLiteral("build/run/demo/server.pid"));
    // Only the NeverListens server writes a pid, next to its own file, so this check runs only
    // when the script started the server from build/run/demo.
    if (QFile::exists(pidFile)) {
        const QByteArray pid = TestSupport::readFile(pidFile).trimmed();
        // Signal 0 delivers nothing and only tests whether the process exists; a nonzero result
        // means it is gone.
        EXPECT_NE(::kill(pid.toInt(), 0), 0) << "the demo server still runs";
    }
    // A server that exits at once lets the script stop early, so only the never-listening server
    // must hold it for the full wait.
    if (qstrcmp(GetParam().name, "NeverListens") == 0) {
        EXPECT_GE(clock.elapsed(), kWaitSeconds * 1000);
    }
}

// Another program answers on the port, and the demo server, refused the port, ends: the run
// stops there instead of going on with the other program.
TEST(RunScript, StopsWhenItsServerEndsThoughAnotherAnswersOnThePort)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    makeCheckout(root.path(), "#!/bin/sh\necho 'stand-in server starting' >&2\nsleep 1\n"
                              "echo 'oddmark-demo: cannot listen: the port is taken' >&2\nexit 1\n");
    TestHttpServer other;
    // Gives the port a real HTTP answer on /desktop.asp, so something does respond there while the
    // demo server is gone.
    other.onGet("/desktop.asp", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<Parameters></Parameters>", "text/xml");
    });

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODDMARK_DEMO_PORT"), QString::number(other.port()));
    // Thirty seconds is far beyond the server's one-second life, so the expected stop must come
    // from the server ending, not from the wait running out.
    environment.insert(QStringLiteral("ODDMARK_DEMO_WAIT"), QStringLiteral("30"));
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    run.setProcessEnvironment(environment);
    run.start(root.filePath(QStringLiteral("scripts/run")), {});
    ASSERT_TRUE(run.waitForFinished(90000)) << "the run script is still waiting";
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QLatin1String("the demo server ended (status 1) before it answered")))
        << qPrintable(errors);
    // The server's own reason must reach the script's standard error along with the script's
    // message.
    EXPECT_TRUE(errors.contains(QLatin1String("the port is taken"))) << qPrintable(errors);
}

// NeverListens uses exec, so the sleep keeps the pid written by $$, and the pid file names the
// process the script must stop. Its message ends at the colon because the port changes on every
// run. EndsAtOnce exits with 3, and the message must carry that status.
INSTANTIATE_TEST_SUITE_P(
    Servers, RunScriptWait,
    testing::Values(WaitCase{"NeverListens",
                             "#!/bin/sh\necho $$ >\"${0%/*}/server.pid\"\necho 'stand-in server starting' >&2\n"
                             "exec sleep 120\n",
                             "the demo server did not answer on http://127.0.0.1:"},
                    WaitCase{"EndsAtOnce", "#!/bin/sh\necho 'stand-in server starting' >&2\nexit 3\n",
                             "the demo server ended (status 3) before it answered"}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

} // namespace
