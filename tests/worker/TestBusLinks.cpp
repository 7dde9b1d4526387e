/*
 * Tests BusLinks' BusFormLink, which carries a worker's callbacks over D-Bus to a client object.
 * The fixture opens two named session-bus connections: one exports a FakeClient's slots at
 * "/window", the other is the worker's side. callBack runs a callback on a BusFormLink from its
 * own thread while this thread's event loop serves the client, and reports whether it returned.
 * The first test lowers callbackBytes to 1000 for its scope and checks that too-large texts and
 * documents arrive as empty arguments with the caption kept. The second drops the client from the
 * bus and checks that callbacks still return and deliver nothing.
 */
#include "BusLinks.h"
#include "TransferLimits.h"
#include "XmlDocument.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// The client's side of the callbacks, on a connection of its own.
class FakeClient : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.oddmark.Fetchwell.Client")
public:
    // Each received callback is stored as its member name followed by its arguments as text, so a
    // whole call compares against one QStringList.
    std::vector<QStringList> calls;

public slots:
    void DoneURL(const QString& text, const QString& caption) { calls.push_back({"DoneURL", text, caption}); }
    void DoneDownload(bool result, const QString& caption)
    {
        // The bool is turned into "true" or "false" so the record stays a list of strings.
        calls.push_back({"DoneDownload", result ? "true" : "false", caption});
    }
    void DoneFileAttributes(int size, const QString& date, const QString& caption)
    {
        calls.push_back({"DoneFileAttributes", QString::number(size), date, caption});
    }
    void DoneWebService(const QString& document, const QString& caption)
    {
        calls.push_back({"DoneWebService", document, caption});
    }
};

class BusLinksTest : public ::testing::Test
{
protected:
    // The two connection names must differ so client and worker are separate bus peers; the
    // destructor disconnects by these same names.
    BusLinksTest()
        : clientBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client-side")),
          workerBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "worker-side"))
    {
        // ExportAllSlots makes the four Done slots callable at "/window" under the interface named
        // in Q_CLASSINFO.
        clientBus.registerObject("/window", &client, QDBusConnection::ExportAllSlots);
    }
    ~BusLinksTest() override
    {
        QDBusConnection::disconnectFromBus("client-side");
        QDBusConnection::disconnectFromBus("worker-side");
    }

    // Calls back from a thread of its own, as a worker object does, while this thread serves
    // the client.
    bool callBack(const std::function<void(BusFormLink&)>& callback)
    {
        // Atomic because the worker thread writes it while this thread polls it.
        std::atomic<bool> done = false;
        BusFormLink link(workerBus, clientName, "/window");
        QThread* thread = QThread::create([&] {
            callback(link);
            done = true;
        });
        thread->start();
        // qWaitFor keeps this thread's event loop running, and that is what lets clientBus hand
        // the incoming call to client; returned is false if the callback takes longer than 10 s.
        const bool returned = QTest::qWaitFor([&] { return done.load(); }, 10000);
        // Joined before delete, because destroying a QThread that is still running is not allowed.
        thread->wait();
        delete thread;
        QTest::qWait(50); // a stray second call would arrive by now
        return returned;
    }

    QDBusConnection clientBus;
    QDBusConnection workerBus;
    // Initialised from clientBus, so clientBus must stay declared above it: members are
    // initialised in declaration order.
    QString clientName = clientBus.baseService();
    FakeClient client;
};

TEST_F(BusLinksTest, ACallbackTooLargeForTheBusBecomesTheFailureCallback)
{
    TransferLimits limits;
    // The limit is in bytes. "page" fits. 1001 'p' characters are 1001 UTF-8 bytes. 334 euro signs
    // are only 334 characters but 3 bytes each, 1002 bytes, so only a byte count rejects them. The
    // large document holds 1000 'x' plus its tags.
    limits.callbackBytes = 1000;
    const ScopedTransferLimits scope(limits);
    XmlDocument large;
    ASSERT_TRUE(large.loadXML(QStringLiteral("<r>%1</r>").arg(QString(1000, u'x'))));
    XmlDocument small;
    ASSERT_TRUE(small.loadXML(QStringLiteral("<r/>")));

    struct Case
    {
        const char* what;
        std::function<void(BusFormLink&)> callback;
        QStringList expected;
    };
    // In every too-large case the expected call keeps its member and caption and carries an empty
    // string in place of the payload.
    const Case cases[] = {
        {"text within the limit", [](BusFormLink& l) { l.DoneURL("page", "T"); }, {"DoneURL", "page", "T"}},
        {"text too large", [](BusFormLink& l) { l.DoneURL(QString(1001, u'p'), "T"); }, {"DoneURL", "", "T"}},
        {"text too large in UTF-8",
         [](BusFormLink& l) { l.DoneURL(QString(334, QChar(0x20AC)), "T"); },
         {"DoneURL", "", "T"}},
        {"document within the limit",
         [&](BusFormLink& l) { l.DoneWebService(&small, "W"); },
         {"DoneWebService", "<r/>", "W"}},
        {"document too large", [&](BusFormLink& l) { l.DoneWebService(&large, "W"); }, {"DoneWebService", "", "W"}},
    };
    for (const Case& c : cases) {
        client.calls.clear();
        ASSERT_TRUE(callBack(c.callback)) << c.what;
        // Exactly one call: the failure callback replaces the original rather than following it.
        ASSERT_EQ(client.calls.size(), 1u) << c.what;
        EXPECT_EQ(client.calls[0], c.expected) << c.what;
    }
}

TEST_F(BusLinksTest, AClientThatIsGoneGetsNothingAndHoldsNothing)
{
    TransferLimits limits;
    // With a 10-byte limit the second callback's 100-character text takes the too-large path, so
    // both paths meet a client that is gone.
    limits.callbackBytes = 10;
    const ScopedTransferLimits scope(limits);
    // The connection closes with its last reference.
    clientBus = QDBusConnection(QStringLiteral("gone"));
    QDBusConnection::disconnectFromBus("client-side");
    // Waits until the bus no longer lists the client's unique name, so the callbacks below target
    // a peer that has left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workerBus.interface()->isServiceRegistered(clientName); }, 60000));
    // True here means the callback returned within the 10 s wait and did not hang on the missing
    // peer.
    EXPECT_TRUE(callBack([](BusFormLink& l) { l.DoneURL("page", "T"); }));
    EXPECT_TRUE(callBack([](BusFormLink& l) { l.DoneURL(QString(100, u'p'), "T"); }));
    // client is still alive but no longer reachable, so nothing may have been recorded.
    EXPECT_TRUE(client.calls.empty());
}

} // namespace

#include "TestBusLinks.moc"
