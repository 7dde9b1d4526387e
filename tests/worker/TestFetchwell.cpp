/*
 * Runs the client against the real worker program over the session bus. A static initialiser sets
 * XDG_CONFIG_HOME to a temporary directory before anything reads it, so the class registration
 * written by --regserver, which the worker inherits, stays within this run. The suite registers
 * the worker once and kills it at the end. The fixture answers SOAP posts from a local
 * TestHttpServer, and request starts a web-service call from a new FetchwellThread to a TestWindow
 * that records callbacks. The tests cover delivery, progress objects, release, a worker that dies
 * or cannot start, parallel requests, length bounds, and who may call objects and callbacks.
 */
#include "ClassRegistry.h"
#include "FetchwellClient.h"
#include "FetchwellIdentity.h"
#include "TestHttpServer.h"
#include "TestPackage.h"
#include "TestSupport.h"
#include "WorkerTestSupport.h"
#include "XmlDocument.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

// The registry (and so the class registry) of this test run only; fetchwell inherits it.
QTemporaryDir& configDir()
{
    // A function-local static, so the directory exists when the initialiser below first asks for
    // it and lasts for the whole process.
    static QTemporaryDir dir;
    return dir;
}
const bool configSet = [] {
    setenv("XDG_CONFIG_HOME", configDir().path().toLocal8Bit().constData(), 1);
    return true;
}();

const std::string kEnvelopeStart =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
// The one answer with a getBoardResult element; several tests only check that the callback text
// contains that name.
const std::string kAnswer = kEnvelopeStart +
                            "<getBoardResponse xmlns=\"http://ws.example/Common\"><getBoardResult>ok</getBoardResult>"
                            "</getBoardResponse></soap:Body></soap:Envelope>";

// A progress bar as the client hands it over: any object with these three properties.
class TestProgress : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Min MEMBER min)
    Q_PROPERTY(int Max MEMBER max)
    Q_PROPERTY(int Value READ value WRITE setValue)
public:
    int value() const { return m_value; }
    // Every write is recorded in values and signalled through valueSet, which lets a test see each
    // step the worker set and react to it; Min and Max are plain members.
    void setValue(int v)
    {
        m_value = v;
        values.push_back(v);
        emit valueSet(v);
    }
    int min = -1;
    int max = -1;
    std::vector<int> values;

signals:
    void valueSet(int value);

private:
    int m_value = -1;
};

// A window that keeps the texts of the answer's result elements, read during the callback.
class TextWindow : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void DoneWebService(const XmlDocument* Document, QString&)
    {
        called = true;
        // A null Document gives a default XmlNode rather than a dereference, so called is still
        // set.
        const XmlNode response = Document ? Document->firstChild().firstChild() : XmlNode();
        for (const XmlNode& child : response.childNodes()) {
            texts.push_back(child.text());
        }
    }
    bool called = false;
    std::vector<QString> texts;
};

uint workerPid()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(Fetchwell::kBusName);
    // 0 when the name has no owner or the query fails; killWorker treats 0 as no worker running.
    return pid.isValid() ? pid.value() : 0;
}

void killWorker()
{
    if (const uint pid = workerPid()) {
        ::kill(pid_t(pid), SIGKILL);
        const bool gone = QTest::qWaitFor(
            [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(Fetchwell::kBusName); }, 5000);
        EXPECT_TRUE(gone);
    }
}

bool registerWorker(const QString& program)
{
    // Only exit code 0 counts as registered.
    return QProcess::execute(program, {QStringLiteral("--regserver")}) == 0;
}

class FetchwellTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(registerWorker(QStringLiteral(FETCHWELL_PROGRAM))); }
    static void TearDownTestSuite() { killWorker(); }

    FetchwellTest()
    {
        // The default handler; tests that need another answer replace it with their own onPost for
        // the same path.
        server.onPost("/svc/Common.asmx", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kAnswer, "text/xml; charset=utf-8");
        });
    }

    std::unique_ptr<FetchwellThread> request(TestWindow& to, const QString& caption, const QString& method = "getBoard")
    {
        auto worker = FetchwellThread::create();
        worker->setForm(&to);
        worker->setCaption(caption);
        worker->WebServiceConnect(server.url("/svc/Common.asmx"), "http://ws.example/Common", method, "pMac~1");
        return worker;
    }

    TestHttpServer server;
    TestWindow window;
};

TEST_F(FetchwellTest, WebServiceCallIsAnsweredByTheWorker)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    auto worker = request(window, "Board");
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    // Released only after the callback has arrived.
    worker->Release();
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_EQ(window.calls[0].member, "DoneWebService");
    EXPECT_TRUE(window.calls[0].args[0].toString().contains("getBoardResult"));
    EXPECT_EQ(window.calls[0].args[1].toString(), "Board");
    // Non-zero means a worker process owns the bus name.
    EXPECT_NE(workerPid(), 0u);
}

TEST_F(FetchwellTest, TheAnswerReachesTheClientAsTheServerWroteIt)
{
    // Printed and parsed again, a carriage return came back as a line feed and a text of
    // spaces alone disappeared.
    server.onPost("/svc/Common.asmx", [](const httplib::Request&, httplib::Response& res) {
        // The character references &#13; and &#32; must reach the client unchanged: the expected
        // texts are "one\rtwo", two spaces, and CR LF.
        res.set_content(kEnvelopeStart +
                            "<getBoardResponse xmlns=\"http://ws.example/Common\"><a>one&#13;two</a><b>&#32;&#32;</b>"
                            "<c>&#13;&#10;</c></getBoardResponse></soap:Body></soap:Envelope>",
                        "text/xml; charset=utf-8");
    });
    TextWindow texts;
    auto worker = FetchwellThread::create();
    worker->setForm(&texts);
    worker->WebServiceConnect(server.url("/svc/Common.asmx"), "http://ws.example/Common", "getBoard", "");
    ASSERT_TRUE(waitFor([&] { return texts.called; }));
    const std::vector<QString> expected = {"one\rtwo", "  ", "\r\n"};
    EXPECT_EQ(texts.texts, expected);
}

// Runs its own dbus-daemon, whose address comes from the first line it prints because of
// --print-address=1, so killing that bus leaves the session bus alone.
TEST(FetchwellBus, TheWorkerEndsWhenItsBusGoes)
{
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return daemon.canReadLine(); }));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();

    QProcess worker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The worker starts with no arguments, pointed at the private bus only.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    worker.setProcessEnvironment(environment);
    worker.start(QStringLiteral(FETCHWELL_PROGRAM), {});
    ASSERT_TRUE(worker.waitForStarted());
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "private-bus");
        // Waits until the worker owns its bus name before asking its factory for an object.
        ASSERT_TRUE(waitFor([&] { return bus.interface()->isServiceRegistered(Fetchwell::kBusName).value(); }));
        // An object keeps the worker from its idle end, and its client cannot be seen to leave
        // once the bus is gone.
        const QDBusMessage made = bus.call(QDBusMessage::createMethodCall(
            Fetchwell::kBusName, Fetchwell::kFactoryPath, "org.oddmark.Fetchwell.Factory", "CreateThread"));
        ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage);
    }
    // Closing this connection before the kill leaves the worker as the only peer when the bus
    // goes.
    QDBusConnection::disconnectFromBus("private-bus");

    daemon.kill();
    daemon.waitForFinished();
    // The worker must end by itself within 10 s; otherwise it is killed so it does not outlive the
    // test.
    const bool ended = worker.waitForFinished(10000);
    EXPECT_TRUE(ended);
    if (!ended) {
        worker.kill();
        worker.waitForFinished();
    }
}

TEST_F(FetchwellTest, DownloadDrivesTheClientsProgressObject)
{
    QTemporaryDir dir;
    // The package holds skin.bmp with 40000 bytes; with the last Download argument true the test
    // expects that file to appear beside the target.
    const QByteArray package = TestPackage::package({{"skin.bmp", QByteArray(40000, 's')}});
    server.serveFile("/desktop.zip", package, QDateTime(QDate(2024, 3, 5), QTime(10, 20), Qt::LocalTime));
    TestProgress progress;
    auto worker = FetchwellThread::create();
    worker->setForm(&window);
    worker->setCaption("Module");
    worker->Download(server.url("/desktop.zip"), dir.filePath("desktop.zip"), &progress, true);
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    EXPECT_EQ(window.calls[0].member, "DoneDownload");
    EXPECT_FALSE(window.calls[0].args[0].toBool());
    EXPECT_EQ(TestSupport::readFile(dir.filePath("skin.bmp")), QByteArray(40000, 's'));
    EXPECT_EQ(progress.min, 0);
    // The range is 0 to the package's byte size, and the values run from 0 up to that size.
    EXPECT_EQ(progress.max, package.size());
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(progress.values.front(), 0);
    EXPECT_EQ(progress.values.back(), package.size());
}

TEST_F(FetchwellTest, ProgressObjectGoneMidDownloadEndsItWithNothingWritten)
{
    // 64 pieces of 1 KB, 20 ms apart: the progress object goes after the first.
    constexpr size_t kPiece = 1024;
    const std::string modified = TestHttpServer::httpDate(QDateTime(QDate(2024, 3, 5), QTime(10, 20), Qt::LocalTime));
    // 64 × 1024 = 65536 bytes with 20 ms before each piece, about 1.3 s for a GET; HEAD requests
    // skip the sleep.
    server.onGet("/slow.bin", [modified](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Last-Modified", modified);
        res.set_content_provider(64 * kPiece, "application/octet-stream",
                                 [head = req.method == "HEAD"](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (!head) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     }
                                     const std::string piece(kPiece, 'x');
                                     sink.write(piece.data(), piece.size());
                                     (void)offset;
                                     return true;
                                 });
    });
    QTemporaryDir dir;
    auto* progress = new TestProgress;
    // The first positive value schedules deletion, which takes effect once control returns to the
    // event loop, while the download is still running; using progress as context drops the
    // connection with it.
    QObject::connect(progress, &TestProgress::valueSet, progress, [progress](int v) {
        if (v > 0) {
            progress->deleteLater();
        }
    });
    auto worker = FetchwellThread::create();
    worker->setForm(&window);
    worker->Download(server.url("/slow.bin"), dir.filePath("slow.bin"), progress, false);
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    EXPECT_EQ(window.calls[0].member, "DoneDownload");
    EXPECT_FALSE(window.calls[0].args[0].toBool());
    // No file may be left at the target.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("slow.bin")));
}

TEST_F(FetchwellTest, ReleaseWithinTheDelayDropsTheRequest)
{
    // Released straight away, so after 300 ms neither a callback nor a POST to the server may have
    // happened.
    request(window, "Board")->Release();
    QTest::qWait(300);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(server.count("POST", "/svc/Common.asmx"), 0);
}

TEST_F(FetchwellTest, KilledWorkerGivesTheFailureCallback)
{
    // The POST is left unanswered, so the worker is busy with it when it is killed.
    server.onPost("/svc/Common.asmx", server.hang());
    auto worker = request(window, "Lines");
    ASSERT_TRUE(waitFor([this] { return server.count("POST", "/svc/Common.asmx") == 1; }));
    killWorker();
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    EXPECT_EQ(window.calls[0].member, "DoneWebService");
    // The failure callback carries a null document and keeps the caption.
    EXPECT_TRUE(window.calls[0].args[0].isNull());
    EXPECT_EQ(window.calls[0].args[1].toString(), "Lines");

    // The next request starts a new worker.
    window.calls.clear();
    server.onPost("/svc/Common.asmx", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kAnswer, "text/xml; charset=utf-8");
    });
    auto next = request(window, "Board");
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    EXPECT_FALSE(window.calls[0].args[0].isNull());
}

TEST_F(FetchwellTest, WorkerThatCannotStartGivesTheFailureCallback)
{
    // Kills the worker, then registers a program path that does not exist under the worker's class
    // id and bus name, so it cannot be started.
    killWorker();
    ASSERT_TRUE(ClassRegistry().registerLocal(Fetchwell::kClassId, Fetchwell::kProgId,
                                              configDir().filePath("no-such-program"), Fetchwell::kBusName));
    auto worker = FetchwellThread::create();
    worker->setForm(&window);
    worker->OpenURL(server.url("/page"));
    const bool called = waitFor([this] { return !window.calls.empty(); });
    // Registered again before called is asserted, so later tests find a working worker even when
    // this one fails.
    ASSERT_TRUE(registerWorker(QStringLiteral(FETCHWELL_PROGRAM)));
    ASSERT_TRUE(called);
    EXPECT_EQ(window.calls[0].member, "DoneURL");
    // The failure for OpenURL is DoneURL with empty text.
    EXPECT_EQ(window.calls[0].args[0].toString(), "");
}

TEST_F(FetchwellTest, ManyRequestsRunAtOnceEachOnItsOwnThread)
{
    // Every answer waits until all of them have arrived: served one after another, none would.
    constexpr int kTogether = 6;
    std::mutex mutex;
    std::condition_variable arrived;
    int inFlight = 0;
    server.onPost("/svc/Together.asmx", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        ++inFlight;
        arrived.notify_all();
        // Each handler waits up to 20 s until six are inside at once. If the server or worker ran
        // them one after another, the first would time out and answer "alone", which lacks
        // getBoardResult and fails the check below.
        const bool all = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return inFlight >= kTogether; });
        res.set_content(all ? kAnswer : std::string("alone"), "text/xml; charset=utf-8");
    });
    // 40 requests in all; the 34 beyond the first six go to the ordinary endpoint.
    constexpr int kMany = 40;
    std::vector<std::unique_ptr<TestWindow>> windows;
    std::vector<std::unique_ptr<FetchwellThread>> workers;
    for (int i = 0; i < kMany; ++i) {
        windows.push_back(std::make_unique<TestWindow>());
        auto worker = FetchwellThread::create();
        worker->setForm(windows.back().get());
        worker->setCaption(QString::number(i));
        const QString path = i < kTogether ? "/svc/Together.asmx" : "/svc/Common.asmx";
        worker->WebServiceConnect(server.url(path), "http://ws.example/Common", "getBoard", "");
        workers.push_back(std::move(worker));
    }
    ASSERT_TRUE(waitFor(
        [&] { return std::all_of(windows.begin(), windows.end(), [](const auto& w) { return !w->calls.empty(); }); },
        30000));
    for (int i = 0; i < kMany; ++i) {
        // Each window gets exactly one call carrying its own index as caption, so no answer went
        // to the wrong request.
        ASSERT_EQ(windows[i]->calls.size(), 1u) << i;
        EXPECT_EQ(windows[i]->calls[0].args[1].toString(), QString::number(i));
        EXPECT_TRUE(windows[i]->calls[0].args[0].toString().contains("getBoardResult")) << i;
    }
}

TEST_F(FetchwellTest, ARequestWithATextOverTheBoundFailsWithoutATransfer)
{
    // One character over the bound, used in each part of a request in turn.
    const QString over(Thread::kMaxTextLength + 1, 'x');
    const QString endpoint = server.url("/svc/Common.asmx");
    const QString ns = "http://ws.example/Common";
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        std::function<void(FetchwellThread&)> request;
        QVariantList failure; // the callback's arguments
    };
    // The expected failures: a null document for web-service calls, an empty string for OpenURL,
    // false for Download, and 0 with a null date for file attributes, each with caption "Tag".
    const Case cases[] = {
        {"argument string",
         [&](FetchwellThread& w) { w.WebServiceConnect(endpoint, ns, "getBoard", "pMac~" + over); },
         {QVariant(), "Tag"}},
        {"method", [&](FetchwellThread& w) { w.WebServiceConnect(endpoint, ns, over, ""); }, {QVariant(), "Tag"}},
        {"page address", [&](FetchwellThread& w) { w.OpenURL(server.url("/page?") + over); }, {"", "Tag"}},
        {"download target",
         [&](FetchwellThread& w) { w.Download(server.url("/desktop.zip"), dir.filePath(over), nullptr, true); },
         {false, "Tag"}},
        {"file address",
         [&](FetchwellThread& w) { w.InternetFileAttributes(server.url("/f?") + over); },
         {0, QDateTime(), "Tag"}},
        // The tag is not kept, and the request that follows it fails.
        {"routing tag",
         [&](FetchwellThread& w) {
             // A caption over the bound is not kept, so the failure that follows carries an empty
             // caption instead of "Tag".
             w.setCaption(over);
             w.WebServiceConnect(endpoint, ns, "getBoard", "pMac~1");
         },
         {QVariant(), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.calls.clear();
        auto worker = FetchwellThread::create();
        worker->setForm(&window);
        worker->setCaption("Tag");
        c.request(*worker);
        ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
        worker->Release();
        ASSERT_EQ(window.calls.size(), 1u);
        EXPECT_EQ(window.calls[0].args, c.failure);
    }
    // None of the over-long requests reached the server or wrote a file.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(over)));

    // Texts at the bound are sent as they stand.
    window.calls.clear();
    const QString most(Thread::kMaxTextLength, 'y');
    auto worker = FetchwellThread::create();
    worker->setForm(&window);
    worker->setCaption(most);
    // "pMac~" is 5 characters and most.left(size - 5) adds the rest, so the argument is exactly
    // kMaxTextLength long, like the caption.
    worker->WebServiceConnect(endpoint, ns, "getBoard", "pMac~" + most.left(most.size() - 5));
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_TRUE(window.calls[0].args[0].toString().contains("getBoardResult"));
    EXPECT_EQ(window.calls[0].args[1].toString(), most);
    EXPECT_EQ(server.count("POST", "/svc/Common.asmx"), 1);
}

TEST_F(FetchwellTest, OnlyTheCreatorMayCallAnObject)
{
    auto worker = request(window, "Board");
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other-client");
    const QDBusMessage created = other.call(QDBusMessage::createMethodCall(
        Fetchwell::kBusName, Fetchwell::kFactoryPath, "org.oddmark.Fetchwell.Factory", "CreateThread"));
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage);
    // An object made by other, a second client, so the test can check who may call it.
    const QString path = created.arguments().at(0).value<QDBusObjectPath>().path();
    const auto callFrom = [&](const QDBusConnection& from, const char* member) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(Fetchwell::kBusName, path, "org.oddmark.Fetchwell.Thread", member);
        // Caption takes a string argument; Release takes none.
        if (QByteArray(member) == "Caption") {
            call << QString("x");
        }
        return from.call(call);
    };
    EXPECT_EQ(callFrom(other, "Caption").type(), QDBusMessage::ReplyMessage);
    // sessionBus() is this process's default connection, not the one that created the object, so
    // Release from it is refused with AccessDenied.
    const QDBusMessage refused = callFrom(QDBusConnection::sessionBus(), "Release");
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    // The creating connection may still release it.
    EXPECT_EQ(callFrom(other, "Release").type(), QDBusMessage::ReplyMessage);
    QDBusConnection::disconnectFromBus("other-client");
}

TEST_F(FetchwellTest, CallbacksFromAnyoneButTheWorkerAreRefused)
{
    auto worker = request(window, "Board");
    ASSERT_TRUE(waitFor([this] { return !window.calls.empty(); }));
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "forging-client");
    // Sent at once and polled under a deadline: a blocking call to this same process sometimes
    // never wakes.
    QList<QDBusPendingCall> replies;
    // Ids 1 to 300 are tried because the path of this test's client object is not known here.
    // Paths with no object fail with some other error, so only at least one AccessDenied is
    // required.
    for (int id = 1; id <= 300; ++id) {
        QDBusMessage forged = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                                             QStringLiteral("/org/oddmark/FetchwellClient/%1").arg(id),
                                                             "org.oddmark.Fetchwell.Client", "DoneWebService")
                              << QString("<Forged/>") << QString("Board");
        replies.append(other.asyncCall(forged));
    }
    EXPECT_TRUE(waitFor([&replies] {
        return std::all_of(replies.begin(), replies.end(), [](const QDBusPendingCall& r) { return r.isFinished(); });
    }));
    const auto refused = std::count_if(replies.begin(), replies.end(), [](const QDBusPendingCall& r) {
        return r.error().name() == "org.freedesktop.DBus.Error.AccessDenied";
    });
    QDBusConnection::disconnectFromBus("forging-client");
    EXPECT_GE(refused, 1);
    // The window still holds only the worker's genuine callback.
    EXPECT_EQ(window.calls.size(), 1u);
}

} // namespace

#include "TestFetchwell.moc"
