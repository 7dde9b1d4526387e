#include "TrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A desktop notification server on the test's own bus, announcing the capabilities it is given.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList capabilities;

public slots:
    QStringList GetCapabilities() { return capabilities; }
};

// A separate connection owns the names, as another program on the bus would.
TEST(TrayNotifications, TextIsEscapedOnlyWhereTheServerReadsMarkUp)
{
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tray-host");
    ASSERT_TRUE(host.isConnected());
    // The server answers from its own thread: the tray's question blocks this one.
    QThread serverThread;
    NotificationServer server;
    server.moveToThread(&serverThread);
    serverThread.start();
    ASSERT_TRUE(host.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(host.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));

    const QString served = "<b>Jets</b> & Bills";
    const struct
    {
        QStringList capabilities;
        QString shown;
    } cases[] = {
        {{"body", "body-markup", "actions"}, "&lt;b&gt;Jets&lt;/b&gt; &amp; Bills"},
        {{"body", "actions"}, served},
    };
    for (const auto& c : cases) {
        server.capabilities = c.capabilities;
        TrayIcon tray;
        EXPECT_TRUE(tray.singleActivationsOnly());
        EXPECT_EQ(tray.balloonText(served), c.shown) << c.capabilities.join(",").toStdString();
    }

    host.unregisterService("org.kde.StatusNotifierWatcher");
    host.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("tray-host");
    serverThread.quit();
    serverThread.wait();
}

} // namespace

#include "TestTrayNotifications.moc"
