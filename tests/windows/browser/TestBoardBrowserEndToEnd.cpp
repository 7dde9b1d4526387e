// The board and browser windows of a real ticker window against the demo sportsbook, on a display:
// opened through the members the ticker's clicks call, they show the board's game label paging and
// the demo's page in the web view under the ticker. Screenshots go to the build folder. The worker
// runs in the test's process; the web view is the plug-in, which loads only with the first
// browser window.
#include "AnimateWindow.h"
#include "BrowserPlugin.h"
#include "ClosedPort.h"
#include "CycleTestSupport.h"
#include "DemoServer.h"
#include "DemoTestServer.h"
#include "GameInfo.h"
#include "LabelFades.h"
#include "TestHttpServer.h"
#include "WindowBuilder.h"
#include "frmBar.h"
#include "frmBrowser.h"
#include "frmDesktop.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using CycleTestSupport::InProcessWorker;
using CycleTestSupport::waitFor;

bool webEngineMapped()
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

void screenshot(const QString& name)
{
    const QString shots = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    QApplication::primaryScreen()->grabWindow(0).save(shots + "/" + name);
}

int requests(const DemoServer& server, const QString& text)
{
    return int(server.requestLog().filter(text).size());
}

class BoardBrowserEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        CycleTestSupport::useProgramFolder(folder.path());
        // The wait for each answer: one a busy machine cannot use up.
        gTimeOut = 120;
        gFootballCriteria = "(%Sport% = 'Football' And %League% = 'NFL')";
        gOtherCriteria = "(%Sport% = 'Basketball' And %League% = 'NBA') Or (%Sport% = 'Soccer')";
        ASSERT_NO_FATAL_FAILURE(DemoTestServer::start(server));
        CycleTestSupport::useSportsbook(server->baseUrl());
        CycleTestSupport::recordPagesAndSounds(opened, sounds);
        BrowserPlugin::setLibraryPath(WEBVIEW_PLUGIN);
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        Shell::setUrlOpener({});
        SoundPlayer::setPlayer({});
        gModules.clear();
        gBoard.clear();
    }

    QTemporaryDir folder, config;
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    std::unique_ptr<DemoServer> server;
    QStringList opened, sounds;
};

TEST_F(BoardBrowserEndToEnd, BoardPagesTheScheduleAndTheBrowserShowsThePageUnderTheTicker)
{
    auto worker = [] { return std::unique_ptr<WebServiceWorker>(std::make_unique<InProcessWorker>()); };
    frmDesktop desktop({worker, {}});
    gDesktopForm = &desktop;
    desktop.setModule(100);
    desktop.show();
    ASSERT_TRUE(waitFor([] { return !gBoard.isEmpty(); }, 20000));
    EXPECT_FALSE(webEngineMapped()) << "the ticker carries no web engine before its first browser window";

    // The board window, opened as the ticker's board hot spot opens it.
    gBarForm = new frmBar(frmBar::Services{worker});
    desktop.setBar(true);
    gBarForm->move(desktop.pos());
    gBarForm->setModule(108);
    gBarForm->Board();
    gBarForm->show();
    desktop.setVisible(false);
    // The ticker's module, then the board's.
    EXPECT_EQ(requests(*server, "getObjectsByModule"), 2);
    ASSERT_EQ(gBarForm->txt()->count(), 1);
    ucFormattedLabel* label = gBarForm->txt()->at(1);
    ASSERT_TRUE(label);
    // The automatic advance pages through the board's games.
    QStringList shown;
    ASSERT_TRUE(waitFor(
        [&] {
            const QString caption = label->Caption();
            if (!caption.isEmpty() && !shown.contains(caption)) {
                shown << caption;
            }
            return shown.size() >= 2;
        },
        10000))
        << shown.join("\n").toStdString();
    EXPECT_EQ(gBarForm->gameInfo().GameIndex(), 2);
    QTest::qWait(500);
    screenshot("board-window.png");

    // Back to the ticker where the board was.
    gBarForm->move(desktop.x() - 40, 60);
    const QPoint boardAt = gBarForm->pos();
    gBarForm->close();
    EXPECT_TRUE(desktop.isVisible());
    EXPECT_FALSE(desktop.Bar());
    EXPECT_EQ(desktop.pos(), boardAt);
    delete gBarForm.data();

    // The browser window on the promotions module, as a promotion's double-click opens it.
    gPromoID = 101;
    auto* browser = new frmBrowser(frmBrowser::Services{worker, {}}, &desktop);
    desktop.BrowserForm = browser;
    desktop.setBrowser(true);
    browser->setModule(104);
    browser->show();
    browser->raise();
    browser->Tag = "Parent=0";
    gPromoID = 0;
    EXPECT_EQ(browser->pos(), frmBrowser::placeUnder(&desktop));
    EXPECT_TRUE(BrowserPlugin::loaded());
    EXPECT_TRUE(webEngineMapped());
    ASSERT_TRUE(waitFor(
        [&] {
            return requests(*server, "tabid=Promotions&pid=101") == 1 && !browser->wbBrowser()->Busy() &&
                   browser->wbBrowser()->widget()->isVisible();
        },
        30000))
        << server->requestLog().join("\n").toStdString();
    QTest::qWait(1500);
    screenshot("browser-window.png");

    browser->close();
    EXPECT_FALSE(desktop.Browser());
    gDesktopForm = nullptr;
}

TEST_F(BoardBrowserEndToEnd, TheViewStaysOnTheWebAndEveryLoadFinishes)
{
    TestHttpServer web;
    web.serveFile("/trap",
                  "<html><body><p>trap</p><script>window.open('/popup');"
                  "setTimeout(function() { location.href = 'file:///etc/hostname'; }, 50);</script></body></html>",
                  {}, "text/html");
    web.serveFile("/popup", "<html><body>popup</body></html>", {}, "text/html");
    frmBrowser browser;
    BrowserControl* view = browser.wbBrowser();
    ASSERT_TRUE(BrowserPlugin::loaded());
    int finished = 0;
    view->DownloadComplete = [&] {
        ++finished;
        browser.wbBrowser_DownloadComplete();
    };
    browser.resize(400, 300);
    view->widget()->setGeometry(0, 0, 400, 300);
    browser.show();
    const auto shown = [&] { return view->widget()->property("url").toUrl().toString(); };

    // A page that sends itself to a local file and opens a window stays where it is, alone.
    view->Navigate(web.url("/trap"));
    ASSERT_TRUE(waitFor([&] { return finished >= 1 && !view->Busy(); }, 20000));
    QTest::qWait(800);
    EXPECT_EQ(shown(), web.url("/trap"));
    EXPECT_EQ(web.count("GET", "/popup"), 0);
    EXPECT_FALSE(view->widget()->isHidden());

    // Other schemes are refused, and still end in a finished download.
    for (const char* refused : {"file:///etc/hostname", "javascript:alert(1)", "ftp://127.0.0.1/"}) {
        const int before = finished;
        view->Navigate(refused);
        EXPECT_TRUE(waitFor([&] { return finished > before; }, 5000)) << refused;
        EXPECT_EQ(shown(), web.url("/trap")) << refused;
    }

    // A page that cannot load finishes too.
    ClosedPort closed;
    const int before = finished;
    view->Navigate(QString("http://127.0.0.1:%1/").arg(closed.port()));
    EXPECT_TRUE(waitFor([&] { return finished > before && !view->Busy(); }, 20000));
    browser.close();
}

} // namespace
