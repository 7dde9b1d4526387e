#include "Factory.h"
#include "FetchwellIdentity.h"

#include "FetchwellFactoryAdaptor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A factory served on a connection of its own, with a short linger, called from other
// connections as clients; the calls keep the event loop running, as the factory lives here too.
// They are polled under a deadline: a blocking call to this same process sometimes never wakes.
class FactoryTest : public ::testing::Test
{
protected:
    FactoryTest()
        : serverBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "factory-side")),
          factory(serverBus, kLingerMs), idle(&factory, &Factory::idle)
    {
        new FetchwellFactoryAdaptor(&factory);
        serverBus.registerObject(Fetchwell::kFactoryPath, &factory, QDBusConnection::ExportAdaptors);
    }
    ~FactoryTest() override
    {
        serverBus.unregisterObject(Fetchwell::kFactoryPath);
        QDBusConnection::disconnectFromBus("factory-side");
    }

    QString createFrom(const QDBusConnection& client)
    {
        const QDBusMessage reply =
            callFrom(client, QDBusMessage::createMethodCall(serverBus.baseService(), Fetchwell::kFactoryPath,
                                                            "org.oddmark.Fetchwell.Factory", "CreateThread"));
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().at(0).value<QDBusObjectPath>().path()
                                                          : QString();
    }

    static QDBusMessage callFrom(const QDBusConnection& client, const QDBusMessage& call)
    {
        const QDBusPendingCall pending = client.asyncCall(call);
        return QTest::qWaitFor([&pending] { return pending.isFinished(); }, kPatientMs) ? pending.reply()
                                                                                        : QDBusMessage();
    }

    static constexpr int kLingerMs = 100;
    // What a wait may take on a busy machine; each ends as soon as its state holds.
    static constexpr int kPatientMs = 60000;
    QDBusConnection serverBus;
    Factory factory;
    QSignalSpy idle;
};

TEST_F(FactoryTest, IdleWhenNoObjectWasAskedFor)
{
    ASSERT_TRUE(serverBus.isConnected());
    EXPECT_TRUE(idle.wait(kPatientMs));
}

TEST_F(FactoryTest, AClientLeavingTheBusReleasesItsObjects)
{
    {
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "leaving-client");
        const QString first = createFrom(client);
        const QString second = createFrom(client);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_NE(first, second);
    }
    EXPECT_EQ(factory.objectCount(), 2);
    QTest::qWait(3 * kLingerMs);
    EXPECT_EQ(idle.count(), 0); // objects alive: the worker stays

    // The connection closes with its last reference.
    QDBusConnection::disconnectFromBus("leaving-client");
    EXPECT_TRUE(QTest::qWaitFor([this] { return factory.objectCount() == 0; }, kPatientMs));
    EXPECT_TRUE(idle.wait(kPatientMs));
}

TEST_F(FactoryTest, AClientGoneBeforeItsObjectWasMadeLeavesNoObject)
{
    {
        // Asks and leaves at once, without waiting for the answer.
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "hasty-client");
        client.send(QDBusMessage::createMethodCall(serverBus.baseService(), Fetchwell::kFactoryPath,
                                                   "org.oddmark.Fetchwell.Factory", "CreateThread"));
    }
    QDBusConnection::disconnectFromBus("hasty-client");
    EXPECT_TRUE(QTest::qWaitFor([this] { return idle.count() > 0; }, kPatientMs));
    EXPECT_EQ(factory.objectCount(), 0);
}

TEST_F(FactoryTest, ReleasedObjectLeavesTheBus)
{
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "releasing-client");
    const QString path = createFrom(client);
    const auto call = [&](const char* member) {
        return callFrom(client, QDBusMessage::createMethodCall(serverBus.baseService(), path,
                                                               "org.oddmark.Fetchwell.Thread", member));
    };
    EXPECT_EQ(call("Release").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor([this] { return factory.objectCount() == 0; }, kPatientMs));
    const QDBusMessage after = call("Release");
    EXPECT_EQ(after.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(idle.wait(kPatientMs));
    QDBusConnection::disconnectFromBus("releasing-client");
}

} // namespace
