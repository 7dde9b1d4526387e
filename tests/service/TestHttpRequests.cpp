#include "ClosedPort.h"
#include "HttpRequests.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Two hours east of GMT, so that a mix-up of local time and GMT shows.
const bool zoneSet = [] {
    setenv("TZ", "<+02>-2", 1);
    tzset();
    return true;
}();

InternetSettings quick()
{
    InternetSettings s;
    s.connectTimeoutMs = 2000;
    s.transferTimeoutMs = 300;
    return s;
}

TEST(HttpGetText, ReturnsTheBodyAndFollowsRedirects)
{
    TestHttpServer server;
    const QByteArray page = QByteArray(290, 'a') + "\xC2\xBD end"; // 300 bytes, "½" in UTF-8
    server.serveFile("/page", page, {}, "text/plain");
    server.onGet("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page"); });
    InternetSettings settings = quick();
    settings.userAgent = "Ticker/1.0";

    EXPECT_EQ(HttpGetText(server.url("/page"), settings), QString::fromUtf8(page));
    EXPECT_EQ(HttpGetText(server.url("/moved"), settings), QString::fromUtf8(page));
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests().back().header("User-Agent"), "Ticker/1.0");
    EXPECT_EQ(server.requests().back().path, "/page");
}

TEST(HttpGetText, ErrorStatusesDeadServersAndOtherSchemesGiveNoText)
{
    TestHttpServer server;
    server.onGet("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html>not here</html>", "text/html");
    });
    server.onGet("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("<html>error</html>", "text/html");
    });
    const ClosedPort closed;
    const QString urls[] = {
        server.url("/missing"),
        server.url("/broken"),
        QStringLiteral("http://127.0.0.1:%1/page").arg(closed.port()),
        QStringLiteral("file:///etc/passwd"),
    };
    for (const QString& url : urls) {
        EXPECT_EQ(HttpGetText(url, quick()), QString()) << url.toStdString();
    }
}

TEST(HttpRequests, AServerThatNeverAnswersIsGivenUp)
{
    TestHttpServer server;
    server.onGet("/hang", server.hang());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(HttpGetText(server.url("/hang"), quick()), QString());
    qint64 size = 7;
    QDateTime modified;
    EXPECT_FALSE(GetInternetFileAttributes(server.url("/hang"), size, modified, quick()));
    EXPECT_EQ(size, 7);
    EXPECT_LT(clock.elapsed(), 6000);
}

TEST(HttpRequests, TheProxySettingIsHonoured)
{
    TestHttpServer proxy;
    // A proxy sees the whole address as the request's target.
    proxy.serveFile("http://origin.invalid/desktop.asp", "through the proxy", {}, "text/plain");
    const QString url = QStringLiteral("http://origin.invalid/desktop.asp");
    const QString address = QStringLiteral("127.0.0.1:%1").arg(proxy.port());

    InternetSettings settings = quick();
    settings.proxyEnable = true;
    settings.proxyServer = address;
    EXPECT_EQ(HttpGetText(url, settings), "through the proxy");

    settings.proxyServer = "ftp=127.0.0.1:1;http=" + address;
    EXPECT_EQ(HttpGetText(url, settings), "through the proxy");

    // Disabled: the address is asked directly, and the host does not exist.
    settings.proxyEnable = false;
    EXPECT_EQ(HttpGetText(url, settings), QString());
    EXPECT_EQ(proxy.count("GET", "http://origin.invalid/desktop.asp"), 2);
}

TEST(GetInternetFileAttributes, ReadsSizeAndLocalTimeWithoutSecondsOnAnyPort)
{
    TestHttpServer server;
    server.onGet("/desktop.zip", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Last-Modified", "Tue, 02 Aug 2005 14:20:36 GMT");
        res.set_content(std::string(1234, 'z'), "application/octet-stream");
    });
    server.serveFile("/undated", "12345");
    server.onGet("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/desktop.zip"); });
    server.onGet("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 410; });

    struct Case
    {
        QString url;
        bool answered;
        qint64 size;
        QDateTime modified;
    };
    const QDateTime preset(QDate(2001, 1, 1), QTime(1, 1));
    const QDateTime served(QDate(2005, 8, 2), QTime(16, 20));
    const ClosedPort closed;
    const QString withoutScheme = QStringLiteral("127.0.0.1:%1/desktop.zip").arg(server.port());
    const Case cases[] = {
        {server.url("/desktop.zip"), true, 1234, served},
        {withoutScheme, true, 1234, served},
        {server.url("/moved"), true, 1234, served},
        {server.url("/undated"), true, 5, preset}, // an absent header leaves the caller's value
        {server.url("/gone"), false, -1, preset},
        {server.url("/missing"), false, -1, preset},
        {QStringLiteral("http://127.0.0.1:%1/x").arg(closed.port()), false, -1, preset},
    };
    for (const Case& c : cases) {
        qint64 size = -1;
        QDateTime modified = preset;
        EXPECT_EQ(GetInternetFileAttributes(c.url, size, modified, quick()), c.answered) << c.url.toStdString();
        EXPECT_EQ(size, c.size) << c.url.toStdString();
        EXPECT_EQ(modified, c.modified) << c.url.toStdString();
    }
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "HEAD");
    }
}

} // namespace
