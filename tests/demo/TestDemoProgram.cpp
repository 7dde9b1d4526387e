#include "DemoServer.h"
#include "HttpTransfer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two servers on one port would each take part of the ticker's requests: the second one must
// refuse to start, say why, and end with status 1.
TEST(DemoProgram, ASecondServerOnATakenPortEndsWithStatusOne)
{
    DemoOptions options;
    options.port = 0;
    DemoServer first(options);
    QString error;
    ASSERT_TRUE(first.start(&error)) << error.toStdString();

    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    QProcess second;
    second.start(QStringLiteral(DEMO_PROGRAM),
                 {QStringLiteral("--port"), QString::number(first.port()), QStringLiteral("--resources"),
                  resources.path(), QStringLiteral("--log"), QStringLiteral("-")});
    const bool ended = second.waitForFinished(60000);
    if (!ended) {
        second.kill();
        second.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the second server is listening beside the first";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("cannot listen on 127.0.0.1:%1: the port is taken").arg(first.port())))
        << said.toStdString();

    // The first one goes on serving.
    const HttpReply reply = HttpTransfer({}).get(first.baseUrl() + QLatin1String("/desktop.asp"));
    EXPECT_TRUE(reply.ok());
    EXPECT_TRUE(reply.body.contains("<Parameters>"));
}

} // namespace
