/*
 * Tests the HTTP layer against loopback test servers, with each TEST_P run for every transfer
 * engine. It covers HttpGetText, HttpTransfer GET and POST, GetInternetFileAttributes, HttpDate,
 * and the proxy switch read from the registry. Redirects, error statuses, time-outs, deadlines,
 * the speed floor and the reply-size limit are checked, the limits being set through
 * ScopedTransferLimits. Proxies from settings and from the environment, header cleaning, redirect
 * rules for POSTs, and TLS trust through environment variables are checked too. ScopedEnvironment
 * and TlsServer tie an environment change and an https server to a scope.
 */
#include "ClosedPort.h"
#include "HttpRequests.h"
#include "RegistryHandler.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "TransferEngines.h"
#include "TransferLimits.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Two hours east of GMT, so that a mix-up of local time and GMT shows.
const bool zoneSet = [] {
    setenv("TZ", "<+02>-2", 1);
    tzset();
    return true;
}();

using HttpGetTextTest = TransferEngines::Over<>;
using HttpRequestsTest = TransferEngines::Over<>;
using GetInternetFileAttributesTest = TransferEngines::Over<>;
ODDMARK_OVER_TRANSFER_ENGINES(HttpGetTextTest);
ODDMARK_OVER_TRANSFER_ENGINES(HttpRequestsTest);
ODDMARK_OVER_TRANSFER_ENGINES(GetInternetFileAttributesTest);

// For a server that answers: the program's own limits, which no busy machine comes near, so that
// only what a case sets up can make it fail.
InternetSettings answering()
{
    return InternetSettings();
}

// For a server that never answers: a short no-data time-out.
InternetSettings quick()
{
    // Two seconds to connect and 300 ms without data before giving up.
    InternetSettings s;
    s.connectTimeoutMs = 2000;
    s.transferTimeoutMs = 300;
    return s;
}

TEST_P(HttpGetTextTest, ReturnsTheBodyAndFollowsRedirects)
{
    TestHttpServer server;
    const QByteArray page = QByteArray(290, 'a') + "\xC2\xBD end"; // 300 bytes, "½" in UTF-8
    server.serveFile("/page", page, {}, "text/plain");
    server.onGet("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page"); });
    InternetSettings settings = answering();
    settings.userAgent = "Ticker/1.0";

    // The text is decoded as UTF-8, so the two-byte sequence becomes one character.
    EXPECT_EQ(HttpGetText(server.url("/page"), settings), QString::fromUtf8(page));
    EXPECT_EQ(HttpGetText(server.url("/moved"), settings), QString::fromUtf8(page));
    // Three requests reach the server: /page, /moved and the /page it redirects to, the last
    // carrying the configured User-Agent.
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests().back().header("User-Agent"), "Ticker/1.0");
    EXPECT_EQ(server.requests().back().path, "/page");
}

TEST_P(HttpGetTextTest, ErrorStatusesDeadServersAndOtherSchemesGiveNoText)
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
    // A 404 or 500 body is discarded just like a refused connection or a file URL, and each gives
    // empty text.
    for (const QString& url : urls) {
        EXPECT_EQ(HttpGetText(url, answering()), QString()) << url.toStdString();
    }
}

TEST_P(HttpRequestsTest, AServerThatNeverAnswersIsGivenUp)
{
    TestHttpServer server;
    server.onGet("/hang", server.hang());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(HttpGetText(server.url("/hang"), quick()), QString());
    // The size starts at 7 so the check below shows that a failed query leaves it untouched.
    qint64 size = 7;
    QDateTime modified;
    // The HEAD to the hanging path is given up the same way and returns false.
    EXPECT_FALSE(GetInternetFileAttributes(server.url("/hang"), size, modified, quick()));
    EXPECT_EQ(size, 7);
    // Given up by the no-data time-out, long before the deadlines of the two requests.
    EXPECT_LT(clock.elapsed(), 50000);
}

TEST_P(HttpRequestsTest, TheProxySettingIsHonoured)
{
    TestHttpServer proxy;
    // A proxy sees the whole address as the request's target.
    proxy.serveFile("http://origin.invalid/desktop.asp", "through the proxy", {}, "text/plain");
    const QString url = QStringLiteral("http://origin.invalid/desktop.asp");
    const QString address = QStringLiteral("127.0.0.1:%1").arg(proxy.port());

    InternetSettings settings = answering();
    settings.proxyEnable = true;
    settings.proxyServer = address;
    EXPECT_EQ(HttpGetText(url, settings), "through the proxy");

    // A per-scheme list is also read: the http entry is picked and the ftp one ignored.
    settings.proxyServer = "ftp=127.0.0.1:1;http=" + address;
    EXPECT_EQ(HttpGetText(url, settings), "through the proxy");

    // Disabled: the address is asked directly, and the host does not exist.
    settings.proxyEnable = false;
    EXPECT_EQ(HttpGetText(url, settings), QString());
    // Two GETs show that the proxy saw only the two enabled calls.
    EXPECT_EQ(proxy.count("GET", "http://origin.invalid/desktop.asp"), 2);
}

TEST_P(HttpRequestsTest, ATricklingServerIsCutOffAtTheDeadline)
{
    TestHttpServer server;
    // A byte every 50 ms keeps the no-data time-out from firing; the whole body would take 10 s.
    server.onGet("/trickle", server.trickle(200, std::chrono::milliseconds(50)));
    TransferLimits limits;
    // The page deadline from ScopedTransferLimits governs HttpGetText, while setDeadline below
    // gives the HttpTransfer its own.
    limits.pageDeadline = std::chrono::milliseconds(400);
    const ScopedTransferLimits scope(limits);

    EXPECT_EQ(HttpGetText(server.url("/trickle"), answering()), QString());
    HttpTransfer transfer(answering());
    QByteArray received;
    transfer.setBodyHandler([&](QByteArrayView piece) {
        received.append(piece);
        return true;
    });
    transfer.setDeadline(std::chrono::milliseconds(400));
    const HttpReply reply = transfer.get(server.url("/trickle"));
    EXPECT_FALSE(reply.ok());
    // Fewer than 200 bytes received shows the transfer stopped mid-body rather than at its end.
    EXPECT_LT(received.size(), 200);
}

TEST_P(HttpRequestsTest, ATransferBelowTheSpeedFloorFailsAndASteadyOneArrives)
{
    TestHttpServer server;
    // The no-data time-out never fires for either: a piece comes every 20 ms.
    server.onGet("/trickle", server.trickle(2000, std::chrono::milliseconds(20)));
    server.onGet("/steady", server.trickle(20000, std::chrono::milliseconds(20), 1000));
    TransferLimits limits;
    limits.lowSpeedBytes = 1000; // the trickle moves 50 a second, the steady line 50000
    limits.lowSpeedTime = std::chrono::milliseconds(1000);
    const ScopedTransferLimits scope(limits);

    const struct
    {
        const char* path;
        bool arrives;
    } cases[] = {{"/trickle", false}, {"/steady", true}};
    for (const auto& c : cases) {
        // Each path runs twice: without a body handler, reading reply.body, and with one that
        // collects the pieces. Both ways of receiving are held to the speed floor.
        for (const bool download : {false, true}) {
            HttpTransfer transfer(answering());
            QByteArray received;
            if (download) {
                transfer.setBodyHandler([&](QByteArrayView piece) {
                    received.append(piece);
                    return true;
                });
            }
            const HttpReply reply = transfer.get(server.url(c.path));
            if (!download) {
                received = reply.body;
            }
            EXPECT_EQ(reply.ok(), c.arrives) << c.path << " download " << download;
            if (c.arrives) {
                EXPECT_EQ(received.size(), 20000) << c.path << " download " << download;
            } else {
                // A failure below the floor reports the text TransferRules builds from the same
                // byte count and window.
                EXPECT_EQ(reply.error, TransferRules::tooSlowText(1000, std::chrono::milliseconds(1000)))
                    << c.path << " download " << download;
                EXPECT_LT(received.size(), 2000) << c.path << " download " << download;
            }
        }
    }
}

TEST_P(HttpRequestsTest, AReplyOverTheLimitGivesNoText)
{
    TestHttpServer server;
    server.serveFile("/page", QByteArray(2000, 'p'), {}, "text/plain");
    TransferLimits limits;
    limits.replyBytes = 1999;
    {
        // One byte over replyBytes gives empty text. Once the scope ends, the limits are restored
        // and the full 2000 bytes arrive.
        const ScopedTransferLimits scope(limits);
        EXPECT_EQ(HttpGetText(server.url("/page"), answering()), QString());
    }
    EXPECT_EQ(HttpGetText(server.url("/page"), answering()).size(), 2000);
}

// Sets environment variables for one scope, putting the previous values back at its end.
class ScopedEnvironment
{
public:
    // A null QByteArray, as {} gives, unsets the variable; an empty but non-null one would set it
    // to an empty value. Whether each variable was set, and its old value, are recorded before the
    // change.
    explicit ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values)
    {
        for (const auto& [name, value] : values) {
            m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }
    ~ScopedEnvironment()
    {
        for (const Saved& saved : m_saved) {
            if (saved.set) {
                qputenv(saved.name, saved.value);
            } else {
                qunsetenv(saved.name);
            }
        }
    }

private:
    struct Saved
    {
        // Names are kept as pointers, so each must outlive the object; the string literals passed
        // here do.
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

TEST_P(HttpRequestsTest, TheEnvironmentProxyServesWhenTheSettingsNameNone)
{
    TestHttpServer environmentProxy;
    TestHttpServer storeProxy;
    const std::string target = "http://origin.invalid/desktop.asp";
    environmentProxy.serveFile(target, "environment", {}, "text/plain");
    storeProxy.serveFile(target, "store", {}, "text/plain");
    const QString url = QString::fromStdString(target);
    const QByteArray fromEnvironment = "http://127.0.0.1:" + QByteArray::number(environmentProxy.port());

    struct Case
    {
        const char* what;
        bool proxyEnable;
        bool proxyFromEnvironment;
        QByteArray noProxy; // null: unset
        QString expected;
    };
    // The direct cases give empty text because origin.invalid does not resolve without a proxy. In
    // the no_proxy case, it is the host being named there that sends the request direct.
    const Case cases[] = {
        {"no setting: the environment's proxy", false, true, {}, "environment"},
        {"the store's proxy wins", true, true, {}, "store"},
        {"the store says direct", false, false, {}, ""},
        {"no_proxy names the host", false, true, "origin.invalid", ""},
    };
    for (const Case& c : cases) {
        // Each case sets the lower-case variables and clears the upper-case ones, so only
        // http_proxy and no_proxy can decide.
        const ScopedEnvironment environment(
            {{"http_proxy", fromEnvironment}, {"HTTP_PROXY", {}}, {"no_proxy", c.noProxy}, {"NO_PROXY", {}}});
        InternetSettings settings = answering();
        settings.proxyEnable = c.proxyEnable;
        settings.proxyServer = QStringLiteral("127.0.0.1:%1").arg(storeProxy.port());
        settings.proxyFromEnvironment = c.proxyFromEnvironment;
        EXPECT_EQ(HttpGetText(url, settings), c.expected) << c.what;
    }
    // Each proxy served exactly one case.
    EXPECT_EQ(environmentProxy.count("GET", target), 1);
    EXPECT_EQ(storeProxy.count("GET", target), 1);
}

TEST(HttpDate, ReadsTheThreeFormsAndNumericZonesAndNothingElse)
{
    const QDateTime served(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    struct Case
    {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // The second form has a two-digit year and the third carries no zone. Offsets are applied:
    // 10:19:37 at +0130 is 08:49:37 UTC, and 21:49:37 at -1100 rolls into the next day at
    // 08:49:37. Empty text, a word, an impossible day, hour 25 and a missing time all give no
    // value.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", served},
        {"Sunday, 06-Nov-94 08:49:37 GMT", served},
        {"Sun Nov  6 08:49:37 1994", served},
        {"Sun, 06 Nov 1994 10:19:37 +0130", served},
        {"Sat, 05 Nov 1994 21:49:37 -1100", served},
        {"Thu, 01 Jan 2015 00:00:00 GMT", QDateTime(QDate(2015, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HttpDate(c.text), c.expected) << c.text;
    }
}

TEST(HttpRequests, OnlyAMissingProxySwitchLetsTheEnvironmentDecide)
{
    QTemporaryDir dir;
    RegistryHandler registry(dir.filePath("registry"));
    // A fresh registry has no ProxyEnable value, so the environment decides. Once ProxyEnable is
    // written, here as 0, it no longer does.
    EXPECT_TRUE(RegistryInternetSettings(registry).proxyFromEnvironment);
    registry.WriteRegValue(HKEY_CURRENT_USER, QString::fromLatin1(kInternetSettingsKey), "ProxyEnable", int32_t(0));
    EXPECT_FALSE(RegistryInternetSettings(registry).proxyFromEnvironment);
}

TEST_P(HttpRequestsTest, ControlCharactersNeverReachAHeader)
{
    TestHttpServer server;
    TestHttpServer proxy;
    server.serveFile("/page", "page", {}, "text/plain");
    proxy.serveFile("http://origin.invalid/page", "proxied", {}, "text/plain");
    InternetSettings settings = answering();
    settings.userAgent = QStringLiteral("Ticker/1.0\r\nX-Injected: yes\x01");
    EXPECT_EQ(HttpGetText(server.url("/page"), settings), "page");
    ASSERT_EQ(server.requests().size(), 1u);
    // CR, LF and the control byte are removed, so the injected line stays inside User-Agent and no
    // X-Injected header reaches the server.
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Ticker/1.0X-Injected: yes");
    EXPECT_EQ(server.requests()[0].header("X-Injected"), "");

    settings.proxyEnable = true;
    // The trailing CRLF is dropped from the proxy address as well, and the request still goes
    // through the proxy.
    settings.proxyServer = QStringLiteral("127.0.0.1:%1\r\n").arg(proxy.port());
    EXPECT_EQ(HttpGetText(QStringLiteral("http://origin.invalid/page"), settings), "proxied");
}

TEST_P(HttpRequestsTest, RedirectsNeverDowngradeNorSendAPostElsewhere)
{
    TestHttpServer server;
    TestHttpServer other;
    const std::string there = "http://localhost:" + std::to_string(other.port());
    const std::string here = "http://127.0.0.1:" + std::to_string(server.port());
    auto redirect = [](int status, std::string to) {
        return [status, to](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_header("Location", to);
        };
    };
    server.onPost("/elsewhere307", redirect(307, there + "/soap"));
    server.onPost("/elsewhere308", redirect(308, there + "/soap"));
    server.onPost("/same", redirect(307, here + "/soap"));
    server.onPost("/soap", [](const httplib::Request&, httplib::Response& r) { r.set_content("answer", "text/xml"); });
    other.onPost("/soap", [](const httplib::Request&, httplib::Response& r) { r.set_content("answer", "text/xml"); });

    for (const char* path : {"/elsewhere307", "/elsewhere308"}) {
        const HttpReply reply = HttpTransfer(answering()).post(server.url(path), "<Envelope/>", {});
        // Neither a 307 nor a 308 to another origin yields the answer, and the other server never
        // sees the POST. The same-origin 307 is followed and posted once.
        EXPECT_FALSE(reply.ok() && reply.body == "answer") << path;
    }
    EXPECT_EQ(other.count("POST", "/soap"), 0);
    const HttpReply same = HttpTransfer(answering()).post(server.url("/same"), "<Envelope/>", {});
    EXPECT_EQ(same.body, "answer");
    EXPECT_EQ(server.count("POST", "/soap"), 1);
}

// Each request is sent once however a redirect is followed: Qt Network's own following sometimes
// sent the redirected request again on the same connection, which for a POST (a SOAP call) means
// running it twice. The fault came with some orders of its threads only, hence the rounds.
TEST_P(HttpRequestsTest, ARedirectedRequestIsSentOnce)
{
    TestHttpServer server;
    auto redirect = [](int status) {
        return [status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_header("Location", "/target");
        };
    };
    server.onGet("/moved", redirect(302));
    server.onPost("/order", redirect(307));
    server.onGet("/target", [](const httplib::Request&, httplib::Response& r) { r.set_content("page", "text/plain"); });
    server.onPost("/target", [](const httplib::Request&, httplib::Response& r) { r.set_content("done", "text/xml"); });

    // Counts equal to the rounds show that each original and each redirected request arrived
    // exactly once.
    const int rounds = 25;
    for (int i = 0; i < rounds; ++i) {
        EXPECT_EQ(HttpTransfer(answering()).get(server.url("/moved")).body, "page");
        EXPECT_EQ(HttpTransfer(answering()).post(server.url("/order"), "<Envelope/>", {}).body, "done");
    }
    EXPECT_EQ(server.count("GET", "/moved"), rounds);
    EXPECT_EQ(server.count("POST", "/order"), rounds);
    EXPECT_EQ(server.count("GET", "/target"), rounds);
    EXPECT_EQ(server.count("POST", "/target"), rounds);
}

// A loopback https server with the self-signed certificate in tests/data/tls.
class TlsServer
{
public:
    // Loads the certificate and key from the test data, binds loopback on a free port before
    // listening on its own thread, and waits up to 10 s for it to run.
    TlsServer()
        : m_server(TestSupport::dataPath("tls/cert.pem").toUtf8().constData(),
                   TestSupport::dataPath("tls/key.pem").toUtf8().constData())
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Bound already: connections wait in the backlog until it listens.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // stop must come before join, because listen_after_bind only returns once the server is
    // stopped.
    ~TlsServer()
    {
        m_server.stop();
        m_thread.join();
    }
    httplib::SSLServer& server() { return m_server; }
    QString url(const char* path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path); }

private:
    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
};

TEST_P(HttpRequestsTest, AnUntrustedCertificateIsRefusedAndATrustedOneServes)
{
    TlsServer tls;
    TestHttpServer plain;
    plain.serveFile("/page", "plain page", {}, "text/plain");
    tls.server().Get("/page",
                     [](const httplib::Request&, httplib::Response& r) { r.set_content("secure", "text/plain"); });
    const std::string plainPage = plain.url("/page").toStdString();
    tls.server().Get("/down", [plainPage](const httplib::Request&, httplib::Response& r) {
        r.status = 302;
        r.set_header("Location", plainPage);
    });
    const QByteArray certificate = TestSupport::dataPath("tls/cert.pem").toUtf8();
    struct Case
    {
        const char* what;
        QByteArray caBundle;
        QByteArray certFile;
        QString expected;
    };
    const Case cases[] = {
        {"self-signed, not trusted", {}, {}, ""},
        {"trusted through SSL_CERT_FILE", {}, certificate, "secure"},
        {"trusted through CURL_CA_BUNDLE", certificate, {}, "secure"},
    };
    for (const Case& c : cases) {
        // SSL_CERT_DIR is unset and each case sets at most one of the two file variables, so trust
        // comes from that variable alone.
        const ScopedEnvironment environment(
            {{"CURL_CA_BUNDLE", c.caBundle}, {"SSL_CERT_FILE", c.certFile}, {"SSL_CERT_DIR", {}}});
        EXPECT_EQ(HttpGetText(tls.url("/page"), answering()), c.expected) << c.what;
    }
    // With the certificate trusted, /down redirects from https to the plain server. The redirect
    // is not followed, the text is empty, and the plain page is never requested.
    const ScopedEnvironment trusted({{"SSL_CERT_FILE", certificate}});
    EXPECT_EQ(HttpGetText(tls.url("/down"), answering()), QString());
    EXPECT_EQ(plain.count("GET", "/page"), 0);
}

TEST_P(GetInternetFileAttributesTest, ReadsSizeAndLocalTimeWithoutSecondsOnAnyPort)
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
    // The served 14:20:36 GMT is read as local time two hours east and without seconds, giving
    // 16:20.
    const QDateTime served(QDate(2005, 8, 2), QTime(16, 20));
    const ClosedPort closed;
    const QString withoutScheme = QStringLiteral("127.0.0.1:%1/desktop.zip").arg(server.port());
    // A URL without a scheme is accepted and redirects are followed. A 410, a 404 or a closed port
    // answers false with size and time untouched.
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
        EXPECT_EQ(GetInternetFileAttributes(c.url, size, modified, answering()), c.answered) << c.url.toStdString();
        EXPECT_EQ(size, c.size) << c.url.toStdString();
        EXPECT_EQ(modified, c.modified) << c.url.toStdString();
    }
    // Only HEAD requests are sent, so the 1234-byte body is never transferred.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "HEAD");
    }
}

} // namespace
