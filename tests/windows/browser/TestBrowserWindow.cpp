/*
 * Tests the browser window against a recording module worker and a recording web view, and the
 * address filter and plug-in fallback it relies on. The fixture writes a skin image, gives the
 * worker rows for module 105 and makes a ticker that serves as gDesktopForm. open() builds a
 * window whose worker logs each request into log and whose view records navigations and refreshes
 * into view, sets the ticker's browser flag, then loads the module. Tests then read log, view, the
 * window's mask and the global hot spot list.
 */
#include "AnimateWindow.h"
#include "BrowserPlugin.h"
#include "BrowserTestSupport.h"
#include "EndProgram.h"
#include "ModuleWorker.h"
#include "WindowBuilder.h"
#include "WindowsFixture.h"
#include "frmBrowser.h"
#include "frmDesktop.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

using ModuleWorker::row;

class BrowserWindowTest : public WindowsFixture
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        DK_PATH = "http://svc";
        DK_WS = "http://ws";
        gServerDomain = "book.test";
        // The skin's left column has the key colour: the window's shape leaves it out.
        QImage skin(200, 100, QImage::Format_RGB32);
        skin.fill(Qt::darkGreen);
        // The one-pixel white column at x = 0 is why the expected shape in SlideKeepsTheSkinsShape
        // is QRegion(1, 0, 199, 100).
        QPainter(&skin).fillRect(0, 0, 1, 100, Qt::white);
        ASSERT_TRUE(skin.save(gImagesPath + "/browser.png"));
        // The page address holds %Domain% and %PromoID%; OpensBlankThenThePageWithThePromotion
        // shows them replaced by book.test and gPromoID.
        log.rows = browserRows(105, "http://%Domain%/book/default.asp?tabid=Promotions&pid=%PromoID%");
        // Each animation step only processes events, so a slide runs to its end inside the call
        // that starts it.
        AnimateWindow::setPacer([](int) { QApplication::processEvents(); });
        ticker = std::make_unique<frmDesktop>();
        // With this geometry placeUnder gives (100, 76), checked in
        // PlacedUnderTheTickerLessTwoHundredTwips.
        ticker->setGeometry(100, 50, 300, 40);
        gDesktopForm = ticker.get();
    }
    void TearDown() override
    {
        // Cleared before the ticker is destroyed, so the global never points at a freed window.
        gDesktopForm = nullptr;
        ticker.reset();
        AnimateWindow::setPacer({});
        // OpensBlankThenThePageWithThePromotion sets 4711; resetting keeps later tests on 0.
        gPromoID = 0;
        WindowsFixture::TearDown();
    }

    // A browser window opened as the ticker's toggle opens it.
    std::unique_ptr<frmBrowser> open(int module)
    {
        // The view factory hands back a RecordingBrowser tied to view, so no web engine plug-in is
        // loaded here.
        auto browser = std::make_unique<frmBrowser>(
            frmBrowser::Services{ModuleWorker::factory(log),
                                 [this](QWidget* parent) { return std::make_unique<RecordingBrowser>(parent, view); }});
        ticker->setBrowser(true);
        browser->setModule(module);
        return browser;
    }

    void click(frmBrowser& browser, QPoint at)
    {
        // The down click acts on the hot spot found by the move; the assertion fails the test when
        // the point misses every hot spot.
        browser.Form_MouseMove(at);
        ASSERT_TRUE(browser.OverHotSpot);
        browser.Form_MouseDown(Qt::LeftButton);
    }

    ModuleWorker::Log log;
    ViewLog view;
    std::unique_ptr<frmDesktop> ticker;
};

TEST_F(BrowserWindowTest, ModuleIsFetchedOncePerRun)
{
    auto first = open(105);
    first->close();
    first.reset();
    // The first window is closed and destroyed before this, yet the log below holds a single
    // request.
    auto second = open(105);
    EXPECT_EQ(log.requests,
              QStringList{"Module http://svc/Common.asmx http://ws/Common getObjectsByModule pModule~105"});
    EXPECT_EQ(second->Module(), 105);
    // 200 by 100 is the skin's size; the view's rectangle is 10, 30, 180, 60.
    EXPECT_EQ(second->size(), QSize(200, 100));
    EXPECT_EQ(second->wbBrowser()->widget()->geometry(), QRect(10, 30, 180, 60));
}

TEST_F(BrowserWindowTest, OpensBlankThenThePageWithThePromotion)
{
    gPromoID = 4711;
    auto browser = open(105);
    EXPECT_EQ(view.navigations,
              QStringList({"about:blank", "http://book.test/book/default.asp?tabid=Promotions&pid=4711"}));
}

TEST_F(BrowserWindowTest, PlacedUnderTheTickerLessTwoHundredTwips)
{
    struct Case
    {
        QRect ticker;
        QPoint expected;
    };
    // 200 twips are 13 1/3 pixels; the window's top is kept in twips, so it lands on the pixel above.
    const Case cases[] = {
        {{100, 50, 300, 40}, {100, 76}},
        {{0, 0, 820, 100}, {0, 86}},
        {{-30, 7, 10, 15}, {-30, 8}},
    };
    for (const Case& c : cases) {
        QWidget ticker;
        ticker.setGeometry(c.ticker);
        // Worked for the first case: the bottom 50 + 40 = 90 px is 1350 twips; less 200 gives 1150
        // twips, 76.67 px, so 76. Likewise 100 px gives 86 and 22 px gives 8.
        EXPECT_EQ(frmBrowser::placeUnder(&ticker), c.expected) << c.ticker.y() << " " << c.ticker.height();
    }
    auto browser = open(105);
    EXPECT_EQ(browser->pos(), QPoint(100, 76));
    EXPECT_TRUE(browser->isVisible());
}

TEST_F(BrowserWindowTest, SlideKeepsTheSkinsShape)
{
    QList<QRegion> masks;
    QPointer<frmBrowser> watched;
    // Records the window's mask at each animation step.
    AnimateWindow::setPacer([&](int) {
        if (watched) {
            masks << watched->mask();
        }
        QApplication::processEvents();
    });
    auto browser =
        std::make_unique<frmBrowser>(frmBrowser::Services{ModuleWorker::factory(log), [this](QWidget* parent) {
                                                              return std::make_unique<RecordingBrowser>(parent, view);
                                                          }});
    watched = browser.get();
    browser->setModule(105);
    const QRegion skin(1, 0, 199, 100);
    ASSERT_GT(masks.size(), 2);
    for (const QRegion& m : masks) {
        // Each step's mask stays inside the skin; the one-pixel region at (-1, -1) is also
        // accepted.
        EXPECT_TRUE((m - skin).isEmpty() || m == QRegion(-1, -1, 1, 1)) << m.boundingRect().x();
    }
    // It opens from the top down.
    EXPECT_LT(masks.first().boundingRect().height(), masks.last().boundingRect().height());
    // An empty symmetric difference means the final mask equals the skin exactly.
    EXPECT_TRUE((browser->mask() ^ skin).isEmpty());

    masks.clear();
    browser->close();
    ASSERT_GT(masks.size(), 2);
    // Closing runs the other way: the first recorded mask is taller than the last.
    EXPECT_GT(masks.first().boundingRect().height(), masks.last().boundingRect().height());
}

TEST_F(BrowserWindowTest, HotSpotActions)
{
    auto browser = open(105);
    // A picture on the ticker's tab lets the close click below be seen to clear and hide it.
    ticker->picTab->setPicture(QPixmap(10, 10));
    ticker->picTab->show();

    // Refresh only when the page is not loading; other actions do nothing.
    view.busy = true;
    // (165, 5) is the refresh hot spot; while the view is busy it does nothing.
    click(*browser, {165, 5});
    EXPECT_EQ(view.refreshes, 0);
    view.busy = false;
    click(*browser, {165, 5});
    EXPECT_EQ(view.refreshes, 1);
    // (145, 5) hits another hot spot, and a right button does nothing either.
    click(*browser, {145, 5});
    browser->Form_MouseDown(Qt::RightButton);
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(gHotSpots.size(), 3);

    // (185, 5) closes: the window hides, the ticker's tab is emptied, its browser flag drops and
    // every hot spot is removed.
    click(*browser, {185, 5});
    EXPECT_FALSE(browser->isVisible());
    EXPECT_TRUE(ticker->picTab->isHidden());
    EXPECT_TRUE(ticker->picTab->picture().isNull());
    EXPECT_FALSE(ticker->Browser());
    EXPECT_TRUE(gHotSpots.isEmpty());
    browser->close();
    EXPECT_FALSE(ticker->Browser());
}

TEST_F(BrowserWindowTest, DownloadCompleteTakesTheHoverPicturesAwayAndShowsTheView)
{
    writePicture("over.png", {10, 10}, Qt::yellow);
    // Adds a hot spot whose polygon spans 20..30 by 0..10, so the move to (25, 5) shows its hover
    // picture.
    log.rows += row(105, HotSpotComponent, 213,
                    "<Image>over.png</Image><X>20</X><Y>0</Y>"
                    "<Coordenates>20,0;30,0;30,10;20,10</Coordenates>");
    auto browser = open(105);
    EXPECT_TRUE(browser->wbBrowser()->widget()->isHidden());
    browser->Form_MouseMove({25, 5});
    ASSERT_EQ(browser->picOver.count(), 1);
    // Called directly, as the view does when a page finishes.
    browser->wbBrowser()->DownloadComplete();
    EXPECT_EQ(browser->picOver.count(), 0);
    EXPECT_FALSE(browser->wbBrowser()->widget()->isHidden());
}

TEST_F(BrowserWindowTest, DeadWorkerDuringTheLoadGivesAnEmptyWindow)
{
    // With no rows the module load ends with ModuleBusy false, only the blank page navigated and
    // no hot spots, but the window is still shown.
    log.rows = QString();
    auto browser = open(104);
    EXPECT_FALSE(browser->ModuleBusy);
    EXPECT_EQ(view.navigations, QStringList{"about:blank"});
    EXPECT_TRUE(gHotSpots.isEmpty());
    EXPECT_TRUE(browser->isVisible());
    browser->close();
    EXPECT_FALSE(ticker->Browser());
}

TEST_F(BrowserWindowTest, WithoutTheWebViewPlugInTheWindowOpensEmpty)
{
    BrowserPlugin::setLibraryPath("/nonexistent/libOddmarkWebView.so");
    frmBrowser browser(frmBrowser::Services{ModuleWorker::factory(log), {}});
    browser.setModule(105);
    ASSERT_TRUE(browser.wbBrowser());
    EXPECT_FALSE(BrowserPlugin::loaded());
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(gHotSpots.size(), 3);
    // The empty view still reports its downloads, so it shows in its place.
    QApplication::processEvents();
    EXPECT_FALSE(browser.wbBrowser()->widget()->isHidden());
    // The empty view takes the same rectangle as a real one.
    EXPECT_EQ(browser.wbBrowser()->widget()->geometry(), QRect(10, 30, 180, 60));
}

TEST(BrowserAddress, OnlyWebPagesAndTheBlankPage)
{
    const struct
    {
        const char* url;
        bool allowed;
    } cases[] = {
        {"about:blank", true},         {"http://book.test/a?b=1", true},
        {"HTTPS://book.test/", true},  {"about:config", false},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"ftp://book.test/", false},   {"http:///nohost", false},
        {"data:text/html,hi", false},  {"", false},
    };
    for (const auto& c : cases) {
        // Only http and https with a host, in any letter case, and about:blank pass; a missing
        // host or an empty address fails.
        EXPECT_EQ(BrowserAddressAllowed(QUrl(c.url)), c.allowed) << c.url;
    }
}

TEST(BrowserPlugin, MissingPluginGivesAnEmptyViewThatStillFinishes)
{
    BrowserPlugin::setLibraryPath("/nonexistent/libOddmarkWebView.so");
    QWidget parent;
    std::unique_ptr<BrowserControl> view = BrowserPlugin::create(&parent);
    ASSERT_TRUE(view);
    EXPECT_FALSE(BrowserPlugin::loaded());
    int completed = 0;
    view->DownloadComplete = [&] { ++completed; };
    // The empty view is never busy, and its DownloadComplete runs once after events are processed,
    // not inside Navigate.
    view->Navigate("http://book.test/");
    EXPECT_FALSE(view->Busy());
    QApplication::processEvents();
    EXPECT_EQ(completed, 1);
}

} // namespace
