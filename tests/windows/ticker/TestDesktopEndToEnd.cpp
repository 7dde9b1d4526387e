#include "DemoServer.h"
#include "DemoTestServer.h"
#include "FetchwellIdentity.h"
#include "XDisplay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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
        ASSERT_NO_FATAL_FAILURE(DemoTestServer::installPrograms(folder));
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

        ASSERT_NO_FATAL_FAILURE(DemoTestServer::start(server, version));
        DemoTestServer::listServer(folder, server->baseUrl());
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

    QStringList requests() { return server->requestLog(); }
    qsizetype count(const QString& text) { return requests().filter(text).size(); }

    // Starts the installed ticker.
    void launch()
    {
        desktop.setProcessEnvironment(environment());
        desktop.setProcessChannelMode(QProcess::ForwardedChannels);
        desktop.start(folder + "/desktop", {});
        ASSERT_TRUE(desktop.waitForStarted(60000));
    }

    // Starts the installed ticker and waits until it has asked for its messages and settled.
    void startTicker()
    {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(QTest::qWaitFor([&] { return count("getMessagesNew") > 0; }, 60000))
            << requests().join("\n").toStdString();
        QTest::qWait(1500);
    }

    // The display, kept as <name>.png in the build folder's screenshots.
    QImage screenshot(const QString& name) const
    {
        const QString shots = QStringLiteral(ODDMARK_BUILD_DIR) + "/screenshots";
        QDir().mkpath(shots);
        const QString file = shots + "/" + name + ".png";
        QFile::remove(file); // an earlier run's picture is no stand-in for a failed grab
        QProcess grab;
        grab.setProcessEnvironment(environment());
        grab.start(ODDMARK_SCREENSHOT, {file});
        EXPECT_TRUE(grab.waitForFinished(20000));
        EXPECT_EQ(grab.exitCode(), 0);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        // The web engine's own library, built without the sanitizer, frees a closed page's parts
        // through a base type of another size; that is not this program's code.
        env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
        return env;
    }

    // Runs xdotool, then gives the ticker a moment to take the event.
    static void xdotool(const QStringList& args)
    {
        QProcess::execute("xdotool", args);
        QTest::qWait(300);
    }

    // Pointer to the spot, a nudge for the hover, then a click of the left button.
    static void click(QPoint p)
    {
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        xdotool({"mousemove", QString::number(p.x() + 1), QString::number(p.y())});
        xdotool({"click", "1"});
    }

    QTemporaryDir home;
    QString folder;
    qint64 updaterSize = 0;
    std::unique_ptr<DemoServer> server;
    QProcess desktop;
};

TEST_F(DesktopEndToEnd, StartsUpAndShowsTheSkinnedTickerAtTheTopRight)
{
    ASSERT_NO_FATAL_FAILURE(launch());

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
    const QImage screen = screenshot("desktop-start-up");
    const QImage skin = QImage(folder + "/images/ticker.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull());
    ASSERT_FALSE(skin.isNull());
    const auto [same, holes] = skinMatch(screen, skin, QPoint(screen.width() - skin.width(), 0));
    // The marquee lines and labels cover part of the skin; the rest shows in place, and the
    // key colour is cut away.
    EXPECT_GT(same, 0.5) << "screenshots/desktop-start-up.png";
    EXPECT_LT(holes, 0.1) << "screenshots/desktop-start-up.png";
}

// Share of the pixels of the skin's rectangle `part` that the screen shows in place, the skin's
// top left corner at `at`.
double partMatch(const QImage& screen, const QImage& skin, QPoint at, const QRect& part)
{
    int same = 0, all = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            ++all;
            same += screen.pixel(at.x() + x, at.y() + y) == skin.pixel(x, y);
        }
    }
    return all ? double(same) / all : 0;
}

// Share of the pixels two pictures of one size have alike.
double sameShare(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size()) {
        return 0;
    }
    int same = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            same += a.pixel(x, y) == b.pixel(x, y);
        }
    }
    return double(same) / (a.width() * a.height());
}

// Share of the pixels dark enough to be text.
double darkShare(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            dark += qGray(image.pixel(x, y)) < 100;
        }
    }
    return image.isNull() ? 0 : double(dark) / (image.width() * image.height());
}

// True when a process runs the program file.
bool programRuns(const QString& program)
{
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == target) {
            return true;
        }
    }
    return false;
}

// The real ticker driven by pointer events from outside, as a user's mouse would: the tab opens
// the browser window with the sportsbook's page and closes it again, the board button swaps in
// the board window and its back button swaps the ticker back, the sound button writes its
// setting, and the close button ends the program.
// The ticker's own requests (start-up, service calls) go through Qt's stack: libcurl's, with its
// TLS, Kerberos and directory libraries, never enters the process.
TEST_F(DesktopEndToEnd, TheTickerCarriesNoSecondHttpStack)
{
    ASSERT_NO_FATAL_FAILURE(startTicker());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(desktop.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Network"));
    EXPECT_FALSE(mapped.contains("libcurl"));
}

TEST_F(DesktopEndToEnd, PointerClicksOpenAndCloseTheWindowsFlipTheSoundAndEndTheProgram)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "scripts/setup installs xdotool";
    ASSERT_NO_FATAL_FAILURE(startTicker());

    const auto screenshot = [this](const QString& name) { return DesktopEndToEnd::screenshot("clicks-" + name); };
    const QImage start = screenshot("1-ticker");
    ASSERT_FALSE(start.isNull());
    const QImage ticker = QImage(folder + "/images/ticker.bmp").convertToFormat(QImage::Format_RGB32);
    const QImage board = QImage(folder + "/images/board.bmp").convertToFormat(QImage::Format_RGB32);
    const QImage browser = QImage(folder + "/images/browser105.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ticker.isNull() || board.isNull() || browser.isNull());
    const QPoint origin(start.width() - ticker.width(), 0); // the ticker docks at the top right
    const QRect tickerTop(0, 0, ticker.width(), 30);
    ASSERT_GT(partMatch(start, ticker, origin, tickerTop), 0.5);

    const QPoint linesTab = origin + QPoint(240 + 42, 14), boardButton = origin + QPoint(712 + 11, 14),
                 backButton = origin + QPoint(152 + 58, 14), closeButton = origin + QPoint(790 + 11, 14),
                 soundButton = origin + QPoint(14 + 8, 82 + 8);
    // Where the browser window slides out: at the ticker's left, 200 twips above its lower edge.
    const QPoint browserAt = origin + QPoint(0, (ticker.height() * 15 - 200) / 15);
    const QRect browserTop(0, 0, browser.width(), 40);

    click(linesTab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("GET /book/default.asp?tabid=Lines") > 0; }, 30000))
        << requests().join("\n").toStdString();
    QTest::qWait(2000);
    const QImage open = screenshot("2-browser-open");
    EXPECT_GT(partMatch(open, browser, browserAt, browserTop), 0.5);
    EXPECT_EQ(count("getObjectsByModule"), 2);

    click(linesTab);
    QTest::qWait(1500);
    const QImage closed = screenshot("3-browser-closed");
    EXPECT_LT(partMatch(closed, browser, browserAt, browserTop), 0.1);
    EXPECT_GT(partMatch(closed, ticker, origin, tickerTop), 0.5);

    click(boardButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("getObjectsByModule") == 3; }, 30000));
    QTest::qWait(2000);
    const QImage boardShown = screenshot("4-board");
    EXPECT_GT(partMatch(boardShown, board, origin, tickerTop), 0.5);
    EXPECT_LT(partMatch(boardShown, ticker, origin, tickerTop), partMatch(boardShown, board, origin, tickerTop));

    click(backButton);
    QTest::qWait(1500);
    const QImage back = screenshot("5-ticker-back");
    EXPECT_GT(partMatch(back, ticker, origin, tickerTop), 0.5);

    // QSettings would take [General] for its own root group: the file is read as text.
    const auto sound = [&] {
        QFile ini(folder + "/desktop.ini");
        ini.open(QIODevice::ReadOnly);
        return QRegularExpression(R"(\[General\][^\[]*\nSound=(\S*))")
            .match(QString::fromUtf8(ini.readAll()))
            .captured(1);
    };
    click(soundButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sound() == "3"; }, 30000)) << sound().toStdString();
    click(soundButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sound() == "1"; }, 30000)) << sound().toStdString();
    screenshot("6-sound");

    click(closeButton);
    // The ticker may have ended during the click's pause already; waitForFinished is false then.
    ASSERT_TRUE(desktop.state() == QProcess::NotRunning || desktop.waitForFinished(15000));
    EXPECT_EQ(desktop.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(desktop.exitCode(), 0);
    EXPECT_FALSE(programRuns(folder + "/desktop"));
    screenshot("7-closed");
}

// The preferences button of the real ticker opens the dialog, centred on the screen; the
// personal details typed there reach the sportsbook's updateCustomer and the file, and a line
// speed chosen on the General page is written. Coordinates are the dialog's layout in pixels.
TEST_F(DesktopEndToEnd, ThePreferencesButtonOpensTheDialogWhoseApplyReachesTheService)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "scripts/setup installs xdotool";
    ASSERT_NO_FATAL_FAILURE(startTicker());
    const int registered = count("updateCustomer");

    const auto screenshot = [this](const QString& name) {
        return DesktopEndToEnd::screenshot("preferences-run-" + name);
    };
    const QImage before = screenshot("1-ticker");
    ASSERT_FALSE(before.isNull());
    const QImage ticker = QImage(folder + "/images/ticker.bmp").convertToFormat(QImage::Format_RGB32);
    const QPoint origin(before.width() - ticker.width(), 0);
    const QPoint dialog((before.width() - 481) / 2, (before.height() - 398) / 2);
    const auto type = [&](QPoint box, const QString& text) {
        click(dialog + box);
        xdotool({"type", "--delay", "20", text});
    };

    click(origin + QPoint(738 + 11, 14));
    QTest::qWait(1500);
    const QImage opened = screenshot("2-opened");
    // The side bar's dark item panel now stands where the screen was plain before.
    const QPoint panel = dialog + QPoint(100, 90);
    EXPECT_NE(opened.pixel(panel), before.pixel(panel));
    EXPECT_LT(qGray(opened.pixel(panel)), 80);

    type({380, 60}, "Ada");
    type({380, 84}, "Byron");
    type({380, 108}, "ada@example.com");
    click(dialog + QPoint(437, 351));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("updateCustomer") == registered + 1; }, 20000))
        << requests().join("\n").toStdString();
    QTest::qWait(1000);
    screenshot("3-thanks");
    xdotool({"key", "Return"});
    const auto settings = [&] {
        QFile ini(folder + "/desktop.ini");
        ini.open(QIODevice::ReadOnly);
        return QString::fromUtf8(ini.readAll());
    };
    EXPECT_TRUE(settings().contains("FirstName=Ada\n")) << settings().toStdString();
    EXPECT_TRUE(settings().contains("Email=ada@example.com\n")) << settings().toStdString();
    EXPECT_EQ(QFileInfo(folder + "/desktop.ini").permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // General page; the line speed list: its last entry is "Very Fast".
    click(dialog + QPoint(35, 62));
    click(dialog + QPoint(400, 59));
    xdotool({"key", "End"});
    xdotool({"key", "Return"});
    screenshot("4-general");
    click(dialog + QPoint(437, 351));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings().contains("SpeedLine=5\n"); }, 30000))
        << settings().toStdString();

    // Close: the dialog goes, the ticker runs on.
    click(dialog + QPoint(443, 384));
    QTest::qWait(1000);
    const QImage closed = screenshot("5-closed");
    EXPECT_EQ(closed.pixel(panel), before.pixel(panel));
    EXPECT_EQ(desktop.state(), QProcess::Running);

    // From the board window the dialog is modal: the board's buttons wait until it closes.
    const int modules = count("getObjectsByModule");
    click(origin + QPoint(712 + 11, 14));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("getObjectsByModule") == modules + 1; }, 30000));
    QTest::qWait(2000);
    click(origin + QPoint(738 + 11, 14));
    QTest::qWait(1500);
    EXPECT_LT(qGray(screenshot("6-board-modal").pixel(panel)), 80);
    const QImage board = QImage(folder + "/images/board.bmp").convertToFormat(QImage::Format_RGB32);
    const QRect top(0, 0, board.width(), 30);
    const QPoint backButton = origin + QPoint(152 + 58, 14);
    click(backButton);
    QTest::qWait(1000);
    EXPECT_GT(partMatch(screenshot("7-board-still"), board, origin, top), 0.5) << "the board took no click meanwhile";
    click(dialog + QPoint(443, 384));
    QTest::qWait(1000);
    EXPECT_EQ(screenshot("8-board-closed").pixel(panel), before.pixel(panel));
    click(backButton);
    QTest::qWait(1500);
    EXPECT_GT(partMatch(screenshot("9-ticker-back"), ticker, origin, top), 0.5);
    EXPECT_EQ(desktop.state(), QProcess::Running);
}

// The real ticker's windows as a task bar reads them from the X server: only the ticker is a task;
// the preferences dialog is a fixed dialog (no minimise, no maximise, no resize) and, like the browser
// window under the ticker, the alerts and the message boxes, stays out of the task bar. Then a message box and a list's
// pop-up of the dialog, as the screen shows them: what the root window shows where they stand is their own face,
// without a compositing manager and with one (xcompmgr).
TEST_F(DesktopEndToEnd, OnlyTheTickerIsATaskAndItsBoxesAndListsReachTheScreen)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "scripts/setup installs xdotool";
    // Without it the case a compositor makes would pass unchecked.
    const QString compositorProgram = QStandardPaths::findExecutable("xcompmgr");
    ASSERT_FALSE(compositorProgram.isEmpty()) << "scripts/setup installs xcompmgr";
    XDisplay x;
    ASSERT_TRUE(x.ok());
    ASSERT_NO_FATAL_FAILURE(startTicker());
    const QImage tickerSkin(folder + "/images/ticker.bmp");
    ASSERT_FALSE(tickerSkin.isNull());
    const QSize screen = x.screenSize();
    const QRect ticker(QPoint(screen.width() - tickerSkin.width(), 0), tickerSkin.size());
    const QRect dialog(QPoint((screen.width() - 481) / 2, (screen.height() - 398) / 2), QSize(481, 398));
    const auto windowAt = [&](const QRect& place) -> std::optional<XDisplay::Window> {
        for (const auto& w : x.topLevels()) {
            if (w.geometry == place) {
                return w;
            }
        }
        return std::nullopt;
    };

    // The Promotions tab's browser window, then the preferences.
    click(ticker.topLeft() + QPoint(152 + 42, 14));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<XDisplay::Window> windows = x.topLevels();
            return std::any_of(windows.begin(), windows.end(), [&](const XDisplay::Window& w) {
                return w.geometry.x() == ticker.x() && w.geometry.size() == QSize(ticker.width(), 440);
            });
        },
        30000))
        << "the browser window";
    click(ticker.topLeft() + QPoint(738 + 11, 14));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowAt(dialog).has_value(); }, 10000)) << "the preferences dialog";
    const xcb_window_t dialogWindow = windowAt(dialog)->id;
    ASSERT_TRUE(windowAt(ticker).has_value());
    int others = 0;
    for (const auto& w : x.topLevels()) {
        if (w.overrideRedirect) {
            continue;
        }
        const QStringList states = x.atoms(w.id, "_NET_WM_STATE");
        const bool listed = !states.contains("_NET_WM_STATE_SKIP_TASKBAR");
        const std::string where = QStringLiteral("%1 at %2,%3 %4x%5")
                                      .arg(x.name(w.id))
                                      .arg(w.geometry.x())
                                      .arg(w.geometry.y())
                                      .arg(w.geometry.width())
                                      .arg(w.geometry.height())
                                      .toStdString();
        if (w.geometry == ticker) {
            EXPECT_TRUE(listed) << where;
        } else {
            ++others;
            EXPECT_FALSE(listed) << where;
        }
    }
    EXPECT_GE(others, 2);
    EXPECT_TRUE(x.atoms(dialogWindow, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_EQ(x.notFixedFrame(dialogWindow).toStdString(), "");

    // A window's own pixels (a compositor keeps them off screen) against what the screen shows.
    QDir().mkpath(ODDMARK_BUILD_DIR "/screenshots");
    const auto reachesTheScreen = [&](const XDisplay::Window& w, const std::string& what) {
        QTest::qWait(1000);
        const QImage own = x.image(w.id, QRect(QPoint(), w.geometry.size()));
        const QImage shown = x.image(w.geometry);
        EXPECT_GT(darkShare(own), 0.002) << what << ": its own face has text";
        EXPECT_GT(sameShare(own, shown), 0.95) << what << ": the screen shows its face";
        EXPECT_LT(darkShare(shown), 0.5) << what << ": not black";
        own.save(
            QStringLiteral(ODDMARK_BUILD_DIR "/screenshots/readable-%1-own.png").arg(QString::fromStdString(what)));
        shown.save(
            QStringLiteral(ODDMARK_BUILD_DIR "/screenshots/readable-%1-shown.png").arg(QString::fromStdString(what)));
    };
    // A window that was not there before; an alert may rise meanwhile, so the kind is checked too.
    const auto newWindow = [&](const QList<XDisplay::Window>& before, const auto& wanted) {
        std::optional<XDisplay::Window> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const auto& w : x.topLevels()) {
                    const bool old =
                        std::any_of(before.begin(), before.end(), [&](const auto& b) { return b.id == w.id; });
                    if (!old && wanted(w)) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            10000);
        return found;
    };

    QProcess compositor;
    const auto stop = qScopeGuard([&] {
        compositor.kill();
        compositor.waitForFinished(5000);
    });
    for (const bool composited : {false, true}) {
        const std::string how = composited ? "composited" : "plain";
        if (composited) {
            compositor.start(compositorProgram, {});
            ASSERT_TRUE(QTest::qWaitFor([&] { return x.compositor() != 0; }, 10000)) << "xcompmgr took the screen";
            QTest::qWait(1000);
        }
        // Personal page, empty fields: Apply says what is missing.
        click(dialog.topLeft() + QPoint(35, 48));
        auto before = x.topLevels();
        click(dialog.topLeft() + QPoint(437, 351));
        const auto box = newWindow(before, [&](const XDisplay::Window& w) {
            return !w.overrideRedirect && x.name(w.id) == "Stakeholm's Oddmark Desktop";
        });
        ASSERT_TRUE(box) << how << ": a message box";
        EXPECT_TRUE(x.atoms(box->id, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_EQ(x.notFixedFrame(box->id).toStdString(), "") << how;
        reachesTheScreen(*box, how + "-message-box");
        xdotool({"key", "Return"});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !windowAt(box->geometry) || windowAt(box->geometry)->id != box->id; }, 30000));

        // General page: the line speed list drops down.
        click(dialog.topLeft() + QPoint(35, 62));
        before = x.topLevels();
        click(dialog.topLeft() + QPoint(400, 59));
        const auto list = newWindow(
            before, [&](const XDisplay::Window& w) { return w.overrideRedirect && dialog.contains(w.geometry); });
        ASSERT_TRUE(list) << how << ": the list's pop-up";
        reachesTheScreen(*list, how + "-list");
        xdotool({"key", "Escape"});
    }
}

} // namespace
