#pragma once

#include "DemoServer.h"
#include "ServerParameters.h"
#include "mMain.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

// A demo server on a free loopback port, on a clock the test moves, with the ticker's program
// state pointed at it through its parameter page, as start-up does.
class DemoFixture : public ::testing::Test
{
protected:
    void startServer(DemoOptions options = {})
    {
        options.port = 0;
        options.seed = 7;
        server = std::make_unique<DemoServer>(options, [this] { return base.addSecs(offset.load()); });
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();

        gProxyEnable = false;
        gUserAgent.clear();
        DK_PATH.clear();
        DK_WS.clear();
        DK_WB.clear();
        DK_RESOURCES.clear();
        gServerURL = server->baseUrl();
        LoadServerParameters(gServerURL + QLatin1String("/desktop.asp"));
        gServerDomain = gServerURL.mid(gServerURL.indexOf(QLatin1String("://")) + 3);
        for (QString* value : {&DK_RESOURCES, &DK_PATH, &DK_WB, &DK_WS}) {
            value->replace(QLatin1String("%domain%"), gServerDomain, Qt::CaseInsensitive);
        }
    }

    void SetUp() override { startServer(); }

    // Minutes the test has moved the server's clock on.
    void advanceMinutes(int minutes) { offset += 60 * minutes; }

    QString endPoint() const { return DK_PATH + QLatin1String("/Common.asmx"); }
    QString serviceNamespace() const { return DK_WS + QLatin1String("/Common"); }

    const QDateTime base{QDate(2026, 12, 16), QTime(9, 30)};
    std::atomic<qint64> offset{0};
    std::unique_ptr<DemoServer> server;
};
