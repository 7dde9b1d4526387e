#include "DemoPaths.h"
#include "DemoServer.h"
#include "FetchwellIdentity.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

#include <signal.h>

namespace {

// The position of the first logged request that contains each text, in that order; -1 for one
// that is missing or out of order.
QList<int> positions(const QStringList& log, const QStringList& texts)
{
    QList<int> found;
    int from = 0;
    for (const QString& text : texts) {
        int at = -1;
        for (int i = from; i < log.size(); ++i) {
            if (log[i].contains(text)) {
                at = i;
                break;
            }
        }
        found << at;
        from = at < 0 ? from : at + 1;
    }
    return found;
}

// Share of the skin's opaque pixels that the screen shows in place, and share of its key-coloured
// pixels that the screen shows in the key colour (a shaped window shows what lies beneath).
std::pair<double, double> skinMatch(const QImage& screen, const QImage& skin, QPoint at)
{
    const QRgb key = skin.pixel(0, 0);
    int opaque = 0, opaqueSame = 0, holes = 0, holesKey = 0;
    for (int y = 0; y < skin.height(); ++y) {
        for (int x = 0; x < skin.width(); ++x) {
            const QRgb shown = screen.pixel(at.x() + x, at.y() + y);
            if (skin.pixel(x, y) == key) {
                ++holes;
                holesKey += shown == key;
            } else {
                ++opaque;
                opaqueSame += shown == skin.pixel(x, y);
            }
        }
    }
    return {opaque ? double(opaqueSame) / opaque : 0, holes ? double(holesKey) / holes : 0};
}

class DesktopEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        folder = home.filePath("program");
        const int installed = QProcess::execute(ODDMARK_CMAKE, {"--install", ODDMARK_BUILD_DIR, "--prefix", folder});
        ASSERT_EQ(installed, 0);
        ASSERT_TRUE(QFile::exists(folder + "/desktop"));
        ASSERT_TRUE(QFile::exists(folder + "/fetchwell"));

        // The version the server offers; any program stands in for its updater.
        const QString version = home.filePath("version");
        QDir().mkpath(version);
        ASSERT_TRUE(QFile::copy(folder + "/fetchwell", version + "/upkeeper"));
        updaterSize = QFileInfo(version + "/upkeeper").size();
        // Older than any build, so the installed upkeeper never matches its time.
        QFile served(version + "/upkeeper");
        ASSERT_TRUE(served.open(QIODevice::ReadWrite));
        ASSERT_TRUE(served.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2), QFileDevice::FileModificationTime));

        DemoOptions options;
        options.port = 0;
        options.resources = ODDMARK_DEMO_RESOURCES;
        options.versionFolder = version;
        options.log = [this](const QString& line) {
            std::lock_guard lock(logMutex);
            log << line;
        };
        server = std::make_unique<DemoServer>(options);
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();

        QFile ini(folder + "/desktop.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[DESKTOP]\n1URL=" + server->baseUrl().toUtf8() + "\n");
    }

    void TearDown() override
    {
        if (desktop.state() != QProcess::NotRunning) {
            desktop.kill();
            desktop.waitForFinished(5000);
        }
        // The worker outlives the ticker for a while; it belongs to this test's bus.
        const auto bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            const auto pid = bus.interface()->servicePid(Fetchwell::kBusName);
            if (pid.isValid() && pid.value() > 0) {
                ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
            }
        }
        if (server) {
            server->stop();
        }
    }

    QStringList requests()
    {
        std::lock_guard lock(logMutex);
        return log;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        return env;
    }

    QTemporaryDir home;
    QString folder;
    qint64 updaterSize = 0;
    std::unique_ptr<DemoServer> server;
    std::mutex logMutex;
    QStringList log;
    QProcess desktop;
};

TEST_F(DesktopEndToEnd, StartsUpAndShowsTheSkinnedTickerAtTheTopRight)
{
    desktop.setProcessEnvironment(environment());
    desktop.setProcessChannelMode(QProcess::ForwardedChannels);
    desktop.start(folder + "/desktop", {});
    ASSERT_TRUE(desktop.waitForStarted(10000));

    // The served upkeeper.exe becomes the folder's upkeeper, with its run permission.
    const QString updater = folder + "/upkeeper";
    const bool fetched = QTest::qWaitFor(
        [&] { return QFileInfo(updater).size() == updaterSize && QFileInfo(updater).isExecutable(); }, 60000);
    const QStringList seen = requests();
    ASSERT_TRUE(fetched) << seen.join("\n").toStdString();
    EXPECT_EQ(desktop.state(), QProcess::Running);

    // The polls start once the window is built: messages after a second, the board after three.
    const auto logged = [&](const char* method) { return requests().join("\n").contains(method); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return logged("getMessagesNew") && logged("getLinesChanges"); }, 20000));
    const QStringList all = requests();
    const QList<int> order =
        positions(all, {"/desktop.asp", "Signup", "updateCustomer", "getObjectsByModule", "/100.zip", "/upkeeper.exe"});
    EXPECT_FALSE(order.contains(-1)) << all.join("\n").toStdString();
    for (const QStringList& poll :
         {QStringList{"/upkeeper.exe", "getMessagesNew", "getNewsHeadLines", "getPromotionTitles"},
          QStringList{"/upkeeper.exe", "getBoard", "getLinesChanges"}}) {
        EXPECT_FALSE(positions(all, poll).contains(-1)) << all.join("\n").toStdString();
    }
    EXPECT_EQ(positions(all, {"getObjectsByModule", "getMessagesNew", "getObjectsByModule"}).last(), -1)
        << "the module is fetched once";

    // The package is unpacked and replaced by its one-byte stamp.
    EXPECT_EQ(QFileInfo(folder + "/images/100.zip").size(), 1);
    QSettings ini(folder + "/desktop.ini", QSettings::IniFormat);
    EXPECT_TRUE(
        QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(ini.value("Personal/ID").toString()).hasMatch())
        << ini.value("Personal/ID").toString().toStdString();

    // Let the window paint, then look at the screen.
    QTest::qWait(1500);
    QDir().mkpath(QStringLiteral(ODDMARK_BUILD_DIR) + "/screenshots");
    const QString shot = QStringLiteral(ODDMARK_BUILD_DIR) + "/screenshots/desktop-start-up.png";
    QProcess grab;
    grab.setProcessEnvironment(environment());
    grab.start(ODDMARK_SCREENSHOT, {shot});
    ASSERT_TRUE(grab.waitForFinished(20000));
    ASSERT_EQ(grab.exitCode(), 0);
    const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
    const QImage skin = QImage(folder + "/images/ticker.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull());
    ASSERT_FALSE(skin.isNull());
    const auto [same, holes] = skinMatch(screen, skin, QPoint(screen.width() - skin.width(), 0));
    // The marquee lines and labels cover part of the skin; the rest shows in place, and the
    // key colour is cut away.
    EXPECT_GT(same, 0.5) << "screenshot: " << shot.toStdString();
    EXPECT_LT(holes, 0.1) << "screenshot: " << shot.toStdString();
}

} // namespace
