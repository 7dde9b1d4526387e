#pragma once

// The demo sportsbook as the end-to-end tests run it. Header only: it serves just the tests that
// link the demo and see its generated DemoPaths.h.

#include "DemoPaths.h"
#include "DemoServer.h"
#include "TestSupport.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace DemoTestServer {

// Starts a demo sportsbook on a free loopback port with the demo's resources and, when a version
// folder is given, its files as the new version; the test fails when it does not start.
inline void start(std::unique_ptr<DemoServer>& server, const QString& versionFolder = {}, DemoServer::Clock clock = {})
{
    DemoOptions options;
    options.port = 0;
    options.resources = ODDMARK_DEMO_RESOURCES;
    options.versionFolder = versionFolder;
    server = std::make_unique<DemoServer>(options, std::move(clock));
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
}

// The program folder's desktop.ini with url as its one server.
inline void listServer(const QString& folder, const QString& url)
{
    TestSupport::writeFile(folder + "/desktop.ini", "[DESKTOP]\n1URL=" + url.toUtf8() + "\n");
}

#ifdef ODDMARK_BUILD_DIR
// The built programs installed into folder as the package installs them; stripped as they ship
// when strip is set (a sanitizer build's symbols would take a version package past its limit).
inline void installPrograms(const QString& folder, bool strip = false)
{
    QStringList arguments{"--install", ODDMARK_BUILD_DIR, "--prefix", folder};
    if (strip) {
        arguments << "--strip";
    }
    ASSERT_EQ(QProcess::execute(ODDMARK_CMAKE, arguments), 0);
}
#endif

} // namespace DemoTestServer
