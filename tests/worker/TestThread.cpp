/*
 * Drives the worker Thread through WorkerObject against a local HTTP server and checks the
 * callbacks that a recording TestWindow receives. Most tests set a Form, and often a Caption,
 * before issuing WebServiceConnect, OpenURL, InternetFileAttributes or Download. They then wait
 * until the window records a call whose member name and arguments carry the result, with the
 * caption coming back as a routing tag. The fixture's POST handler answers the SOAP path with
 * answerStatus and answerBody, and settings written to the per-test registry file feed the user
 * agent and proxy that each new object reads.
 */
#include "ClosedPort.h"
#include "RegistryHandler.h"
#include "SentSoapCall.h"
#include "TestHttpServer.h"
#include "TestPackage.h"
#include "TestSupport.h"
#include "WorkerTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pieces of the SOAP envelope; kAnswer and kFault are whole envelopes built by wrapping a body
// between them.
const std::string kEnvelopeStart =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
const std::string kEnvelopeEnd = "</soap:Body></soap:Envelope>";
const std::string kAnswer = kEnvelopeStart +
                            "<getBoardResponse xmlns=\"http://ws.example/Common\"><getBoardResult>ok</getBoardResult>"
                            "</getBoardResponse>" +
                            kEnvelopeEnd;
const std::string kFault = kEnvelopeStart +
                           "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process "
                           "request.</faultstring></soap:Fault>" +
                           kEnvelopeEnd;
// Key under HKEY_CURRENT_USER from which the worker takes its user agent and proxy settings, as
// the last two ThreadTest cases show.
const QString kInternet = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

class ThreadTest : public ::testing::Test
{
protected:
    ThreadTest()
    {
        // The handler reads answerStatus and answerBody when each request arrives, so a test can
        // change them after construction and before callService to get a fault or an error status.
        server.onPost("/svc/Common.asmx", [this](const httplib::Request&, httplib::Response& res) {
            res.status = answerStatus;
            res.set_content(answerBody, "text/xml; charset=utf-8");
        });
    }

    // The registry file lives in the fixture's own temporary directory, so values written in one
    // test do not reach another.
    QString registryFile() const { return dir.filePath("registry"); }
    QString endpoint() const { return server.url("/svc/Common.asmx"); }
    // Counts POSTs to the SOAP path, which tells whether a request actually reached the server.
    int posts() const { return server.count("POST", "/svc/Common.asmx"); }

    // Makes one request on a new object with Form and Caption set, and waits for the callback.
    void callService(const QString& arguments, const QString& method = "getBoard")
    {
        // The object is destroyed when this returns, which is only after the callback has arrived,
        // or at once if the wait below times out.
        WorkerObject object(registryFile());
        object.run([this](Thread& t) { t.setForm(std::make_shared<WindowLink>(&window)); });
        object.run([](Thread& t) { t.setCaption("Board"); });
        object.run(
            [=, this](Thread& t) { t.WebServiceConnect(endpoint(), "http://ws.example/Common", method, arguments); });
        ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    }

    QTemporaryDir dir;
    TestHttpServer server;
    TestWindow window;
    int answerStatus = 200;
    std::string answerBody = kAnswer;
};

TEST_F(ThreadTest, WebServiceCallCallsBackWithTheBodyAndTheRoutingTag)
{
    callService("pCriteria~x");
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_EQ(window.calls[0].member, "DoneWebService");
    // The first argument is the body element of the answer rather than the whole envelope, hence
    // the soap:Body prefix; the second is the caption set in callService.
    const QString document = window.calls[0].args[0].toString();
    EXPECT_TRUE(document.contains("getBoardResult")) << document.toStdString();
    EXPECT_TRUE(document.startsWith("<soap:Body")) << document.toStdString();
    EXPECT_EQ(window.calls[0].args[1].toString(), "Board");
}

TEST_F(ThreadTest, ArgumentStrings)
{
    // When sent is false, nothing may be posted and the callback's document must be null; children
    // are the name and value pairs expected in the posted call.
    struct Case
    {
        const char* name;
        QString arguments;
        bool sent;
        std::vector<std::pair<QString, QString>> children;
    };
    // Arguments are name~value items joined by bars. The cases show that only the value part after
    // the first tilde counts (pModule~100~extra sends 100), and that values keep their spaces and
    // may be empty. Any empty item or item without a tilde rejects the whole string before
    // anything is sent.
    const Case cases[] = {
        {"empty: no children", "", true, {}},
        {"three parts: the value alone", "pModule~100~extra", true, {{"pModule", "100"}}},
        {"in order, empty value kept, nothing trimmed",
         "pMac~ 1 |pSerial~|pVersion~1.0.0",
         true,
         {{"pMac", " 1 "}, {"pSerial", ""}, {"pVersion", "1.0.0"}}},
        {"trailing bar", "pMac~1|", false, {}},
        {"leading bar", "|pMac~1", false, {}},
        {"doubled bar", "pMac~1||pSerial~2", false, {}},
        {"item without tilde", "pMac", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and window calls are reset for each case, so that posts() and calls[0] refer to
        // this case only.
        server.clearRequests();
        window.calls.clear();
        callService(c.arguments);
        ASSERT_EQ(window.calls.size(), 1u);
        // A rejected string still calls back, with a null document in place of the body.
        EXPECT_EQ(window.calls[0].args[0].isNull(), !c.sent);
        ASSERT_EQ(posts(), c.sent ? 1 : 0);
        if (c.sent) {
            const SentSoapCall sent = sentSoapCall(server.requests().back().body);
            EXPECT_EQ(sent.method, "getBoard");
            EXPECT_EQ(sent.args, c.children);
        }
    }
}

TEST_F(ThreadTest, SoapFaultArrivesAsAnErrorDocument)
{
    // A 500 status with a fault body still yields a document: an Error element wrapping the
    // soap:Fault, not a null.
    answerStatus = 500;
    answerBody = kFault;
    callService("pMac~1");
    XmlDocument document;
    ASSERT_TRUE(document.loadXML(window.calls.at(0).args[0].toString()));
    const XmlNode root = document.firstChild();
    EXPECT_EQ(root.nodeName(), "Error");
    EXPECT_EQ(root.firstChild().nodeName(), "soap:Fault");
    EXPECT_TRUE(root.firstChild().text().contains("Server was unable"));
}

TEST_F(ThreadTest, EndpointIsUsedUnchanged)
{
    WorkerObject object(registryFile());
    object.run([this](Thread& t) { t.setForm(std::make_shared<WindowLink>(&window)); });
    server.onPost("/%Domain%/x",
                  [](const httplib::Request&, httplib::Response& res) { res.set_content(kAnswer, "text/xml"); });
    // %25 is the percent-encoding of %, so the handler for /%Domain%/x matches only if the worker
    // sends the URL as given, without decoding or re-encoding it.
    const QString url = server.url("/%25Domain%25/x");
    object.run([url](Thread& t) { t.WebServiceConnect(url, "http://ws.example/Common", "getBoard", ""); });
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    EXPECT_FALSE(window.calls[0].args[0].isNull());
}

TEST_F(ThreadTest, ReleaseWithinTheDelayDropsTheRequest)
{
    {
        WorkerObject object(registryFile());
        object.run([this](Thread& t) { t.setForm(std::make_shared<WindowLink>(&window)); });
        // In one turn of the object's thread, so that no delay can have passed in between, however
        // busy the machine.
        object.run([this](Thread& t) {
            t.WebServiceConnect(endpoint(), "http://ws.example/Common", "getBoard", "");
            t.Release();
        });
        // Waiting four delays keeps the object alive long enough that a request which had not been
        // dropped would have been posted.
        QTest::qWait(4 * Thread::kDelayMs);
    }
    // The object is gone by now; the short wait catches any callback that is still queued.
    QTest::qWait(50);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(posts(), 0);
}

TEST_F(ThreadTest, SecondRequestBeforeTheTimerReplacesTheFirst)
{
    WorkerObject object(registryFile());
    object.run([this](Thread& t) { t.setForm(std::make_shared<WindowLink>(&window)); });
    // In one turn of the object's thread: the second comes before the timer, however busy the machine.
    object.run([this](Thread& t) {
        t.WebServiceConnect(endpoint(), "http://ws.example/Common", "getNews", "");
        t.WebServiceConnect(endpoint(), "http://ws.example/Common", "getBoard", "");
    });
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    // Waiting after the first callback gives the replaced request time to show up if it had not
    // been dropped.
    QTest::qWait(4 * Thread::kDelayMs);
    EXPECT_EQ(window.calls.size(), 1u);
    ASSERT_EQ(posts(), 1);
    EXPECT_EQ(sentSoapCall(server.requests().back().body).method, "getBoard");
}

TEST_F(ThreadTest, CaptionNeverSetCallsBackWithAnEmptyTag)
{
    WorkerObject object(registryFile());
    object.run([this](Thread& t) { t.setForm(std::make_shared<WindowLink>(&window)); });
    object.run([this](Thread& t) { t.WebServiceConnect(endpoint(), "http://ws.example/Common", "getBoard", ""); });
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    // With no caption set, the routing tag is an empty string.
    EXPECT_EQ(window.calls[0].args[1].toString(), "");
}

TEST_F(ThreadTest, WithoutFormOrCallbackMemberTheRequestStillRuns)
{
    // bare has none of the Done members, so invoking the callback on it fails.
    QObject bare; // no callback members
    {
        WorkerObject noForm(registryFile());
        WorkerObject noMember(registryFile());
        noMember.run([&bare](Thread& t) { t.setForm(std::make_shared<WindowLink>(&bare)); });
        for (WorkerObject* object : {&noForm, &noMember}) {
            object->run(
                [this](Thread& t) { t.WebServiceConnect(endpoint(), "http://ws.example/Common", "getBoard", ""); });
        }
        // Both requests are posted even though neither object can deliver its callback.
        ASSERT_TRUE(waitFor([this] { return posts() == 2; }));
        // A further request on the same object still runs: the failed callback left it usable.
        noMember.run([this](Thread& t) {
            t.setForm(std::make_shared<WindowLink>(&window));
            t.OpenURL(server.url("/page"));
        });
        server.serveFile("/page", "text");
        ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    }
    // This is checked after both objects are destroyed, so the callback was delivered before
    // teardown.
    EXPECT_EQ(window.calls[0].member, "DoneURL");
    EXPECT_EQ(window.calls[0].args[0].toString(), "text");
}

TEST_F(ThreadTest, FileAttributesOfALiveAndADeadServer)
{
    const QDateTime modified(QDate(2024, 3, 5), QTime(10, 20, 33), Qt::LocalTime);
    server.serveFile("/file.bin", QByteArray(1234, 'x'), modified);
    // ClosedPort supplies a port with no listener, so the second URL names a dead server.
    ClosedPort closed;
    const QString dead = QStringLiteral("http://127.0.0.1:%1/file.bin").arg(closed.port());
    for (const QString& url : {server.url("/file.bin"), dead}) {
        WorkerObject object(registryFile());
        object.run([this](Thread& t) {
            t.setForm(std::make_shared<WindowLink>(&window));
            t.setCaption("Attr");
        });
        object.run([url](Thread& t) { t.InternetFileAttributes(url); });
        const size_t before = window.calls.size();
        ASSERT_TRUE(waitFor([&] { return window.calls.size() > before; }));
    }
    ASSERT_EQ(window.calls.size(), 2u);
    EXPECT_EQ(window.calls[0].member, "DoneFileAttributes");
    EXPECT_EQ(window.calls[0].args[0].toInt(), 1234);
    // The reported time drops the seconds of the served modification time: 10:20:33 comes back as
    // 10:20.
    EXPECT_EQ(window.calls[0].args[1].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 20), Qt::LocalTime));
    // A dead server gives a size of 0 and a null time, yet the callback still comes, with the
    // caption as its third argument.
    EXPECT_EQ(window.calls[1].args[0].toInt(), 0);
    EXPECT_TRUE(window.calls[1].args[1].toDateTime().isNull());
    EXPECT_EQ(window.calls[1].args[2].toString(), "Attr");
}

TEST_F(ThreadTest, EachObjectReadsTheInternetSettingsForItself)
{
    RegistryHandler registry(registryFile());
    std::vector<std::string> agents;
    server.onGet("/agent", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    // The value is rewritten before each new object is made. The header echoed back shows that
    // every object reads the setting when it is created, rather than reusing an earlier read.
    for (const QString& agent : {QStringLiteral("First/1.0"), QStringLiteral("Second/2.0")}) {
        registry.WriteRegValue(HKEY_CURRENT_USER, kInternet, "User Agent", agent);
        WorkerObject object(registryFile());
        object.run([this](Thread& t) {
            t.setForm(std::make_shared<WindowLink>(&window));
            t.OpenURL(server.url("/agent"));
        });
        const size_t before = window.calls.size();
        ASSERT_TRUE(waitFor([&] { return window.calls.size() > before; }));
    }
    ASSERT_EQ(window.calls.size(), 2u);
    EXPECT_EQ(window.calls[0].args[0].toString(), "First/1.0");
    EXPECT_EQ(window.calls[1].args[0].toString(), "Second/2.0");
}

TEST_F(ThreadTest, ProxySettingsAreReadOnlyWhenEnabled)
{
    // A proxy that answers every request itself shows whether it was used.
    TestHttpServer proxy;
    // A request sent through a proxy names the full URL as its target, so the proxy matches on the
    // absolute form.
    proxy.onGet("http://example.invalid/page",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("via proxy", "text/plain"); });
    RegistryHandler registry(registryFile());
    registry.WriteRegValue(HKEY_CURRENT_USER, kInternet, "ProxyServer",
                           QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    // With ProxyEnable at 0 the ProxyServer value is ignored, and the unresolvable .invalid host
    // gives an empty result; at 1 the proxy answers.
    for (const int32_t enable : {0, 1}) {
        registry.WriteRegValue(HKEY_CURRENT_USER, kInternet, "ProxyEnable", enable);
        WorkerObject object(registryFile());
        object.run([this](Thread& t) {
            t.setForm(std::make_shared<WindowLink>(&window));
            t.OpenURL("http://example.invalid/page");
        });
        const size_t before = window.calls.size();
        ASSERT_TRUE(waitFor([&] { return window.calls.size() > before; }));
    }
    EXPECT_EQ(window.calls.at(0).args[0].toString(), "");
    EXPECT_EQ(window.calls.at(1).args[0].toString(), "via proxy");
}

class DownloadTest : public ThreadTest
{
protected:
    // Runs one download on a fresh object and returns the boolean first argument of DoneDownload,
    // which the tests below expect to be false after a fetch and true when the file is already
    // current. EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that
    // returns a value.
    bool download(const QString& url, const QString& target, std::shared_ptr<ProgressLink> progress, bool unzip)
    {
        window.calls.clear();
        WorkerObject object(registryFile());
        object.run([this](Thread& t) {
            t.setForm(std::make_shared<WindowLink>(&window));
            t.setCaption("Updater");
        });
        object.run([=](Thread& t) { t.Download(url, target, progress, unzip); });
        EXPECT_TRUE(waitFor([this] { return !window.calls.empty(); }));
        EXPECT_EQ(window.calls.at(0).member, "DoneDownload");
        EXPECT_EQ(window.calls.at(0).args[1].toString(), "Updater");
        return window.calls.at(0).args[0].toBool();
    }

    const QDateTime modified{QDate(2024, 3, 5), QTime(10, 20, 33), Qt::LocalTime};
};

TEST_F(DownloadTest, UnpacksAndDrivesTheProgressObject)
{
    const QByteArray package = TestPackage::package({{"skin.bmp", QByteArray(5000, 's')}, {"a.wav", "wave"}});
    server.serveFile("/desktop.zip", package, modified);
    auto progress = std::make_shared<RecordingProgress>();
    const QString target = dir.filePath("images/desktop.zip");

    // With unzip set, the entries land in the target's directory, and the target file itself is
    // left holding a single zero byte.
    EXPECT_FALSE(download(server.url("/desktop.zip"), target, progress, true));
    EXPECT_EQ(TestSupport::readFile(dir.filePath("images/skin.bmp")), QByteArray(5000, 's'));
    EXPECT_EQ(TestSupport::readFile(target), QByteArray(1, '\0'));

    const auto sets = progress->recorded();
    // The expected order is Min 0, Max set to the package size, Value 0, then Values rising until
    // the last equals the package size.
    ASSERT_GE(sets.size(), 4u);
    EXPECT_EQ(sets[0], std::make_pair(QString("Min"), 0));
    EXPECT_EQ(sets[1], std::make_pair(QString("Max"), qint32(package.size())));
    EXPECT_EQ(sets[2], std::make_pair(QString("Value"), 0));
    EXPECT_EQ(sets.back(), std::make_pair(QString("Value"), qint32(package.size())));

    // Current now: nothing is fetched and the progress object is not touched.
    auto second = std::make_shared<RecordingProgress>();
    // The served modification time is unchanged, so the local copy counts as current: true comes
    // back, no second GET is made and the new progress object is never called.
    EXPECT_TRUE(download(server.url("/desktop.zip"), target, second, true));
    EXPECT_TRUE(second->recorded().empty());
    EXPECT_EQ(server.count("GET", "/desktop.zip"), 1);
}

TEST_F(DownloadTest, ProgressObjectIsLeftAloneWithoutSizeOrDate)
{
    // Served without a modification time: the file is still written, but the progress object
    // receives no calls.
    server.serveFile("/nodate.bin", "data");
    auto progress = std::make_shared<RecordingProgress>();
    EXPECT_FALSE(download(server.url("/nodate.bin"), dir.filePath("nodate.bin"), progress, false));
    EXPECT_EQ(TestSupport::readFile(dir.filePath("nodate.bin")), "data");
    EXPECT_TRUE(progress->recorded().empty());
}

TEST_F(DownloadTest, FailingProgressObjectEndsTheDownloadWithNothingWritten)
{
    server.serveFile("/file.bin", QByteArray(100000, 'x'), modified);
    // For each failFrom, a refusal from the progress object aborts the download, and no file is
    // left at the target.
    for (const int failFrom : {0, 3}) {
        SCOPED_TRACE(failFrom);
        auto progress = std::make_shared<RecordingProgress>();
        progress->failFrom = failFrom; // 0: refuses Min; 3: refuses the first Value after a read
        EXPECT_FALSE(download(server.url("/file.bin"), dir.filePath("file.bin"), progress, false));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("file.bin")));
    }
}

TEST_F(DownloadTest, DeadServerCallsBackFalse)
{
    ClosedPort closed;
    // A null progress object is accepted; the failed connection alone makes the result false.
    EXPECT_FALSE(download(QStringLiteral("http://127.0.0.1:%1/x.bin").arg(closed.port()), dir.filePath("x.bin"),
                          nullptr, false));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.bin")));
}

} // namespace
