#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A stand-in ticker that, as the real one does when it starts the worker, forks a copy of itself
// (same process name) that goes away on its own well before the reading.
constexpr char kForkingTicker[] = "#!/bin/sh\n"
                                  "( sleep 1; true ) &\n"
                                  "sleep 60 &\n"
                                  "wait\n";

// A loopback port nothing listens on now, for the demo server the script starts.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Value-initialization leaves sin_port at zero, so bind lets the kernel choose any free
    // loopback port, and getsockname reads back which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    // The socket closes before the port is returned, so the port is only known to be free at this
    // moment. The result is 0 when socket, bind or getsockname fails.
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

TEST(TickerMemoryScript, ReadsTheTickerNotTheCopyItForks)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("program")));
    const QString ticker = dir.filePath(QStringLiteral("program/desktop"));
    TestSupport::writeFile(ticker, kForkingTicker);
    ASSERT_TRUE(QFile(ticker).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // A desktop.ini with two section headers and no keys.
    TestSupport::writeFile(dir.filePath(QStringLiteral("program/desktop.ini")), "[DESKTOP]\n[General]\n");
    const int port = freePort();
    ASSERT_GT(port, 0);

    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral(ODDMARK_SOURCE_DIR "/scripts/ticker-memory"),
                 {QStringLiteral("--installed"), dir.filePath(QStringLiteral("program")), QStringLiteral("--demo"),
                  QStringLiteral(DEMO_PROGRAM), QStringLiteral("--port"), QString::number(port),
                  QStringLiteral("--runs"), QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("2"),
                  QStringLiteral("--sounds-off")});
    ASSERT_TRUE(script.waitForFinished(120000)) << "the script is still running";
    const QString out = QString::fromLocal8Bit(script.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(script.readAllStandardError());

    EXPECT_EQ(script.exitCode(), 0) << qPrintable(errors);
    // With the forked copy gone after one second, the word "ended" in the report would show the
    // script had followed the copy instead of the ticker.
    EXPECT_FALSE(out.contains(QLatin1String("ended"))) << qPrintable(out);
    // The report line for run 1 must name the installed directory passed with --installed,
    // followed by ": total".
    EXPECT_TRUE(
        out.contains(QLatin1String("run 1 ") + dir.filePath(QStringLiteral("program")) + QLatin1String(": total")))
        << qPrintable(out);
}

} // namespace
