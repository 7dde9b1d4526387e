// What the user does while the ticker, board and browser windows wait: the real windows, a worker
// whose module answers come late, and presses and double-clicks through the window system.
#include "AnimateWindow.h"
#include "BrowserTestSupport.h"
#include "CaptionDrag.h"
#include "DemoRows.h"
#include "EndProgram.h"
#include "GameInfo.h"
#include "LabelFades.h"
#include "Layouts.h"
#include "ModuleWorker.h"
#include "PreferencesSeam.h"
#include "Settings.h"
#include "Startup.h"
#include "TickerClicks.h"
#include "TickerWindows.h"
#include "TrayMenu.h"
#include "WaitLoop.h"
#include "WindowsFixture.h"
#include "frmBar.h"
#include "frmBrowser.h"
#include "frmDesktop.h"
#include "frmProgress.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <algorithm>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

using ModuleWorker::row;
using ModuleWorker::square;

constexpr int kLateMs = 150;

// The ticker: tabs for 104 and 105 (with hover pictures), the board button, preferences, the game
// label's paging, a sound button and a logo; each hot spot a square along the top.
const QPoint kTab104(5, 5), kTab105(30, 5), kBoardButton(55, 5), kPreferences(70, 5), kNextGame(85, 5), kSound(185, 25),
    kLogo(205, 25);

QString tickerRows()
{
    return row(100, HotSpotComponent, 205, "<URL>104</URL><Image>tab.png</Image>" + square(0, 0, 20)) +
           row(100, HotSpotComponent, 205,
               "<URL>105</URL><Image>tab.png</Image><X>25</X><Y>0</Y><Width>20</Width><Height>10</Height>" +
                   square(25, 0, 20)) +
           row(100, HotSpotComponent, 214, square(50)) + row(100, HotSpotComponent, 212, square(65)) +
           row(100, HotSpotComponent, 208, square(80)) +
           row(100, LabelComponent, GameInfo::GameLabelAction,
               "<X>10</X><Y>20</Y><Width>150</Width><Height>16</Height>") +
           row(100, SoundButtonComponent, 0, "<X>180</X><Y>20</Y>") +
           row(100, LogoComponent, 0, "<Image>logo.png</Image><X>200</X><Y>20</Y><Width>16</Width><Height>16</Height>");
}

// The board: its skin, the game label, and next game (208), preferences (212) and back (215).
const QPoint kBoardNext(5, 5), kBoardPreferences(25, 5), kBoardBack(45, 5);

QString boardRows()
{
    return row(108, SkinComponent, 0, "<Image>board.png</Image>") +
           row(108, LabelComponent, GameInfo::GameLabelAction,
               "<X>10</X><Y>20</Y><Width>180</Width><Height>20</Height>") +
           row(108, HotSpotComponent, 208,
               "<Image>tab.png</Image><X>0</X><Y>0</Y><Width>10</Width><Height>10</Height>" + square(0)) +
           row(108, HotSpotComponent, 212,
               "<Image>tab.png</Image><X>20</X><Y>0</Y><Width>10</Width><Height>10</Height>" + square(20)) +
           row(108, HotSpotComponent, 215, square(40));
}

const QPoint kBrowserRefresh(165, 5), kBrowserClose(185, 5);

// Spots of the demo's layout: on the ticker, Promotions sits where the board's Back does.
const QPoint kDemoPromotions(190, 14), kDemoLines(280, 14), kDemoBoardButton(720, 14), kDemoBoardBack(190, 14),
    kDemoBrowserClose(800, 28), kDemoSound(22, 90);

// The program's own windows, their module requests going to the test's late worker.
class LateWindows : public TickerWindows
{
public:
    LateWindows(ModuleWorker::Log& log, ViewLog& view) : m_log(log), m_view(view) {}

    SkinnedForm* newBrowser(frmDesktop& owner) override
    {
        auto* browser =
            new frmBrowser(frmBrowser::Services{ModuleWorker::factory(m_log),
                                                [this](QWidget* parent) {
                                                    return std::make_unique<RecordingBrowser>(parent, m_view);
                                                }},
                           &owner);
        browsers << browser;
        return browser;
    }
    SkinnedForm* newBoard() override
    {
        auto* board = new frmBar(frmBar::Services{ModuleWorker::factory(m_log)});
        boards << board;
        return board;
    }
    void setModule(SkinnedForm* window, int16_t value) override { m_own->setModule(window, value); }
    void Board(SkinnedForm* board) override { m_own->Board(board); }
    SkinnedForm* boardWindow() override { return m_own->boardWindow(); }
    void setBoardWindow(SkinnedForm* board) override { m_own->setBoardWindow(board); }
    void openPreferences(frmDesktop& owner) override { m_own->openPreferences(owner); }
    void captionDrag(QWidget* window, Qt::MouseButton button) override { m_own->captionDrag(window, button); }
    bool trayAvailable() override { return true; }

    // The windows of the kind still on screen.
    template <typename Form>
    static QList<Form*> shown(const QList<QPointer<Form>>& windows)
    {
        QList<Form*> result;
        for (const auto& window : windows) {
            if (window && window->isVisible()) {
                result << window.data();
            }
        }
        return result;
    }

    QList<QPointer<frmBrowser>> browsers;
    QList<QPointer<frmBar>> boards;

private:
    ModuleWorker::Log& m_log;
    ViewLog& m_view;
    std::unique_ptr<TickerWindows> m_own = createDesktopWindows();
};

// Public: the cases of a table reach it through lambdas.
class InputWhileWaitingTest : public WindowsFixture
{
public:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        DK_PATH = "http://svc";
        DK_WS = "http://ws";
        gServerDomain = "book.test";
        writeSettings("[General]\nSound=1\n");
        writePicture("board.png", {220, 50}, Qt::darkBlue);
        writePicture("browser.png", {200, 100}, Qt::darkGreen);
        writePicture("tab.png", {20, 10}, Qt::darkRed);
        writePicture("logo.png", {16, 16}, Qt::darkGreen);
        gBoard.clear();
        for (int i = 1; i <= 5; ++i) {
            gBoard.append(CycleTestSupport::boardGame(i));
        }
        AnimateWindow::setPacer([this](int) {
            if (onFrame) {
                onFrame();
            }
            QApplication::processEvents();
        });
        LabelFades::setStepPause([] {});
        EndProgram::setHandler([this](int) { ++ends; });
        preferences.clear();
        PreferencesSeam::setOpener([this](QWidget* owner, bool modal) {
            preferences << QString("%1 %2").arg(owner == gBarForm.data() ? "board" : "ticker").arg(modal);
            if (onPreferences) {
                onPreferences();
            }
        });

        modules.delayMs = kLateMs;
        modules.modules = {{104, browserRows(104, "http://%Domain%/promotions", "tab.png")},
                           {105, browserRows(105, "http://%Domain%/sports", "tab.png")},
                           {108, boardRows()}};
        tickerModule.rows = tickerRows();
        if (demoLayout) {
            useDemoLayout();
        }
        windows = std::make_shared<LateWindows>(modules, view);
        frmDesktop::Services services;
        services.createWorker = ModuleWorker::factory(tickerModule);
        services.downloadPackage = [](const QString&, const QString&, ProgressTarget*) {};
        services.windows = windows;
        ticker = std::make_unique<frmDesktop>(services);
        gDesktopForm = ticker.get();
        ticker->setModule(100);
        ticker->tmBoard.stop();
        ticker->tmMessages.stop();
        if (demoLayout) {
            ticker->move(100, 50);
        } else {
            ticker->setGeometry(100, 50, 240, 40);
        }
        ticker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ticker.get()));
        // A press whose window went before its release leaves the button down for the whole
        // program, and the next press of that button would be dropped.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            QTest::mouseRelease(ticker->windowHandle(), Qt::LeftButton, {}, QPoint(ticker->width() - 1, 0));
        }
    }

    void TearDown() override
    {
        onFrame = {};
        onPreferences = {};
        ticker.reset();
        gDesktopForm = nullptr;
        QList<QPointer<QWidget>> left;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            left << w;
        }
        for (const QPointer<QWidget>& w : left) {
            delete w.data();
        }
        PreferencesSeam::setOpener({});
        EndProgram::setHandler({});
        EndProgram::reset();
        LabelFades::setStepPause({});
        AnimateWindow::setPacer({});
        gBoard.clear();
        WindowsFixture::TearDown();
    }

    // The demo's modules, each picture plain in its object's size.
    void useDemoLayout()
    {
        for (int module : Layouts::modules()) {
            for (const LayoutObject& o : Layouts::module(module)) {
                if (!o.image.isEmpty()) {
                    writePicture(o.image, {o.width, o.height}, o.component == SkinComponent ? Qt::darkBlue : Qt::red);
                }
            }
            modules.modules[module] = demoRows(module);
        }
        tickerModule.rows = demoRows(Layouts::kTicker);
    }

    // The pointer onto the spot and a click there, as the user does: the pointer itself moves, so a
    // window that appears under it later finds it there.
    static void pointAndClick(QWidget* window, QPoint at)
    {
        QCursor::setPos(window->mapToGlobal(at));
        QApplication::processEvents();
        click(window, at);
    }
    // A click where the pointer is, without a move.
    static void click(QWidget* window, QPoint at)
    {
        const QPointer<QWindow> handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        // The press may have closed the window; the release then reaches the one under the pointer.
        QWindow* under = handle && handle->isVisible() ? handle.data() : QGuiApplication::topLevelAt(QCursor::pos());
        if (under) {
            QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFromGlobal(QCursor::pos()));
        }
    }

    // The windows on screen: "ticker", "board" and "browser <module>".
    QString onScreen() const
    {
        QStringList shown;
        if (ticker->isVisible()) {
            shown << "ticker";
        }
        shown << QString("board").repeated(LateWindows::shown(windows->boards).size());
        for (frmBrowser* browser : LateWindows::shown(windows->browsers)) {
            shown << QString("browser %1").arg(browser->Module());
        }
        shown.removeAll(QString());
        return shown.join(", ");
    }

    // The pointer onto the spot from off every hot spot, as the user moves it there.
    static void hover(QWidget* window, QPoint at)
    {
        QTest::mouseMove(window->windowHandle(), QPoint(window->width() - 1, window->height() - 1));
        QTest::mouseMove(window->windowHandle(), at);
    }
    static void press(QWidget* window, QPoint at)
    {
        hover(window, at);
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    }
    // A double-click as the window system sends it (the presses 80 ms apart by their time stamps);
    // its second half comes while the first press's handler may still wait.
    void doubleClick(QWidget* window, QPoint at)
    {
        hover(window, at);
        const QPointer<QWindow> handle = window->windowHandle();
        const QPointF global = window->mapToGlobal(QPointF(at));
        const int first = QTest::lastMouseTimestamp += 1000;
        QTest::lastMouseTimestamp += 1000;
        const auto send = [handle, at, global](Qt::MouseButtons state, QEvent::Type type, int time) {
            if (handle) {
                qt_handleMouseEvent(handle, at, global, state, Qt::LeftButton, type, {}, time);
            }
        };
        ++secondHalves;
        QTimer::singleShot(kLateMs / 3, [this, send, first] {
            --secondHalves;
            send(Qt::LeftButton, QEvent::MouseButtonPress, first + 80);
            send(Qt::NoButton, QEvent::MouseButtonRelease, first + 81);
        });
        send(Qt::LeftButton, QEvent::MouseButtonPress, first);
        send(Qt::NoButton, QEvent::MouseButtonRelease, first + 1);
    }

    // Lets the late answers, the second halves of double-clicks and the windows' deletions come.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return modules.unanswered == 0 && secondHalves == 0 && WaitLoop::depth() == 0; }, 20000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    frmBrowser* openBrowser(QPoint tab)
    {
        press(ticker.get(), tab);
        return qobject_cast<frmBrowser*>(ticker->BrowserForm.data());
    }

    int rowsOf(const SkinnedForm* window) const
    {
        return int(
            std::count_if(gHotSpots.begin(), gHotSpots.end(), [&](const HotSpot& r) { return r.Window == window; }));
    }

    ModuleWorker::Log modules;
    ModuleWorker::Log tickerModule;
    ViewLog view;
    std::shared_ptr<LateWindows> windows;
    std::unique_ptr<frmDesktop> ticker;
    std::function<void()> onFrame;
    std::function<void()> onPreferences;
    QStringList preferences;
    int ends = 0;
    int secondHalves = 0; // double-clicks whose second half has not come yet
    bool demoLayout = false;
};

TEST_F(InputWhileWaitingTest, ASecondPressWhileTheBoardLoadsGivesOneBoardBuiltFromTheAnswer)
{
    // The second press comes while the first board waits for module 108.
    QTimer::singleShot(kLateMs / 3, [this] { press(ticker.get(), kBoardButton); });
    press(ticker.get(), kBoardButton);
    settle();

    EXPECT_EQ(modules.requests.size(), 1);
    const QList<frmBar*> shown = LateWindows::shown(windows->boards);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), gBarForm.data());
    EXPECT_EQ(shown.first()->size(), QSize(220, 50));
    EXPECT_EQ(rowsOf(shown.first()), 3);
    EXPECT_FALSE(ticker->isVisible());
    EXPECT_TRUE(ticker->Bar());
}

TEST_F(InputWhileWaitingTest, TheTickerRollsUpInItsShapeToTheLastFrame)
{
    const QRegion shape = QRegion(0, 0, 240, 30) + QRegion(0, 30, 100, 10);
    ticker->setMask(shape);
    QList<QRegion> masks;
    onFrame = [&] {
        if (ticker->isVisible() && ticker->Bar() && gBarForm && gBarForm->isVisible()) {
            masks << ticker->mask();
        }
    };
    press(ticker.get(), kBoardButton);
    settle();
    ASSERT_GT(masks.size(), 2);
    for (const QRegion& m : masks) {
        // An empty mask is no mask: the whole unshaped rectangle would show.
        EXPECT_FALSE(m.isEmpty());
        EXPECT_TRUE((m - shape).isEmpty() || m == QRegion(-1, -1, 1, 1)) << m.boundingRect().height();
    }
    EXPECT_EQ(masks.last(), QRegion(-1, -1, 1, 1));
    EXPECT_EQ(ticker->mask(), shape);
}

TEST_F(InputWhileWaitingTest, ADoubleClickOnAHotSpotActsOnce)
{
    struct Case
    {
        const char* what;
        std::function<QWidget*(InputWhileWaitingTest&)> window; // where the double-click goes
        QPoint at;
        std::function<QString(InputWhileWaitingTest&)> outcome;
        QString expected;
    };
    const auto onTicker = [](InputWhileWaitingTest& t) -> QWidget* { return t.ticker.get(); };
    const auto onBoard = [](InputWhileWaitingTest& t) -> QWidget* {
        press(t.ticker.get(), kBoardButton);
        t.settle();
        return gBarForm.data();
    };
    const auto onBrowser = [](InputWhileWaitingTest& t) -> QWidget* {
        QWidget* browser = t.openBrowser(kTab105);
        t.settle();
        return browser;
    };
    const auto game = [](InputWhileWaitingTest& t) {
        return QString("game %1").arg(gBarForm ? gBarForm->gameInfo().GameIndex() : t.ticker->gameInfo().GameIndex());
    };
    const auto opened = [](InputWhileWaitingTest& t) { return t.preferences.join(", "); };
    const auto browsers = [](InputWhileWaitingTest& t) {
        QStringList open;
        for (frmBrowser* b : LateWindows::shown(t.windows->browsers)) {
            open << QString::number(b->Module());
        }
        return QString("%1 open, %2 asked").arg(open.join(" ")).arg(t.modules.requests.size());
    };
    const Case cases[] = {
        {"ticker's tab", onTicker, kTab104, browsers, "104 open, 1 asked"},
        {"ticker's board button", onTicker, kBoardButton,
         [](InputWhileWaitingTest& t) {
             return QString("%1 boards, ticker %2")
                 .arg(LateWindows::shown(t.windows->boards).size())
                 .arg(t.ticker->isVisible() ? "shown" : "hidden");
         },
         "1 boards, ticker hidden"},
        {"ticker's preferences", onTicker, kPreferences, opened, "ticker 0"},
        {"ticker's next game", onTicker, kNextGame, game, "game 1"},
        {"ticker's sound button", onTicker, kSound,
         [](InputWhileWaitingTest&) { return ReadSetting("General", "Sound", 0); }, "3"},
        // The board's first game shows at its first tick after the records came: none yet.
        {"board's next game (hover picture)", onBoard, kBoardNext, game, "game 1"},
        {"board's preferences", onBoard, kBoardPreferences, opened, "board 1"},
        {"browser's refresh", onBrowser, kBrowserRefresh,
         [](InputWhileWaitingTest& t) { return QString("%1 refreshes").arg(t.view.refreshes); }, "1 refreshes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        QWidget* window = c.window(*this);
        ASSERT_TRUE(window);
        doubleClick(window, c.at);
        settle();
        EXPECT_EQ(c.outcome(*this), c.expected);
    }
}

TEST_F(InputWhileWaitingTest, TheTrayMenuAndPreferencesStayUsableWhileABrowserWindowLoads)
{
    QDialog preferencesDialog(ticker.get());
    preferencesDialog.show();
    QStringList during;
    QTimer::singleShot(kLateMs / 3, [&] {
        during << QString("menu %1").arg(ticker->mnuPopup->isEnabled() && ticker->mnuPeferences->isEnabled());
        during << QString("dialog %1").arg(preferencesDialog.isEnabled());
        // No press reaches the ticker meanwhile: not the other tab, not the board button.
        press(ticker.get(), kTab105);
        press(ticker.get(), kBoardButton);
    });
    openBrowser(kTab104);
    settle();
    EXPECT_EQ(during, (QStringList{"menu 1", "dialog 1"}));
    EXPECT_EQ(modules.requests,
              QStringList{"Module http://svc/Common.asmx http://ws/Common getObjectsByModule pModule~104"});
    EXPECT_FALSE(ticker->Bar());
    EXPECT_EQ(LateWindows::shown(windows->browsers).size(), 1);
    // Afterwards the ticker takes presses again.
    press(ticker.get(), kTab105);
    settle();
    EXPECT_EQ(qobject_cast<frmBrowser*>(ticker->BrowserForm.data())->Module(), 105);
}

TEST_F(InputWhileWaitingTest, AWindowOpenedDuringAnothersRollUpIsLeftAlone)
{
    struct Case
    {
        const char* what;
        std::function<void(InputWhileWaitingTest&)> duringRollUp;
        int16_t next;
    };
    const Case cases[] = {
        {"another tab", [](InputWhileWaitingTest& t) { press(t.ticker.get(), kTab105); }, 105},
        // The tab of the closing window: the first click takes it as closed, the second opens the
        // same module again while the old window still rolls up.
        {"the same module",
         [](InputWhileWaitingTest& t) {
             press(t.ticker.get(), kTab104);
             press(t.ticker.get(), kTab104);
         },
         104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        QPointer<frmBrowser> old = openBrowser(kTab104);
        settle();
        ASSERT_TRUE(old);
        ASSERT_TRUE(old->isVisible());
        bool armed = false;
        bool pressed = false;
        onFrame = [&] {
            if (armed && !std::exchange(pressed, true)) {
                QTest::mouseRelease(old->windowHandle(), Qt::LeftButton, {}, kBrowserClose);
                c.duringRollUp(*this);
            }
        };
        // The browser's close hot spot, pressed through its hover picture as the user does: the
        // release and the tabs come in its roll-up.
        hover(old, kBrowserClose);
        ASSERT_EQ(old->picOver.count(), 1);
        armed = true;
        QTest::mousePress(old->windowHandle(), Qt::LeftButton, {}, kBrowserClose);
        onFrame = {};
        settle();
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(old.isNull());
        auto* current = qobject_cast<frmBrowser*>(ticker->BrowserForm.data());
        ASSERT_TRUE(current);
        EXPECT_EQ(current->Module(), c.next);
        EXPECT_TRUE(current->isVisible());
        EXPECT_TRUE(ticker->Browser());
        EXPECT_EQ(rowsOf(current), 3);
        // The messages timer leaves an open window open.
        ticker->tmMessages_Timer();
        settle();
        EXPECT_EQ(ticker->BrowserForm.data(), current);
    }
}

TEST_F(InputWhileWaitingTest, ABoardWindowLetGoDuringItsOwnPressIsNotUsedAfterwards)
{
    press(ticker.get(), kBoardButton);
    settle();
    QPointer<frmBar> board = gBarForm.data();
    ASSERT_TRUE(board);
    // The modal preferences dialog runs the event loop; the window is let go meanwhile, as the
    // messages timer lets go a board window whose flag was cleared.
    onPreferences = [] {
        QTimer::singleShot(0, [] {
            QPointer<frmBar> letGo = gBarForm.data();
            gBarForm = nullptr;
            UnloadWindow(letGo);
        });
        QTest::qWait(50);
    };
    hover(board, kBoardPreferences);
    ASSERT_EQ(board->picOver.count(), 1);
    QTest::mousePress(board->windowHandle(), Qt::LeftButton, {}, kBoardPreferences);
    EXPECT_TRUE(board.isNull());
    EXPECT_EQ(preferences, QStringList{"board 1"});
}

// The tab of the open browser window looks pressed, and no other time: however the window ends or
// is swapped, on the test's layout and on the demo's, whose tabs are the ticker's first hot spots.
TEST_F(InputWhileWaitingTest, ATabLooksPressedWhileItsWindowIsOpenAndOnlyThen)
{
    struct Layout
    {
        const char* what;
        bool demo;
        QPoint tab, otherTab, close; // the tabs of 104 and 105, the browser's close hot spot
        QPoint tabPicture, otherTabPicture;
    };
    const Layout layouts[] = {
        {"the test's layout", false, kTab104, kTab105, kBrowserClose, {0, 0}, {25, 0}},
        {"the demo's layout", true, kDemoPromotions, kDemoLines, kDemoBrowserClose, {152, 5}, {240, 5}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        demoLayout = l.demo;
        TearDown();
        SetUp();
        const auto look = [this] {
            const QString tab = ticker->picTab->isVisible()
                                    ? QString("tab pressed at %1,%2").arg(ticker->picTab->x()).arg(ticker->picTab->y())
                                    : QString("no tab pressed");
            const auto* open = qobject_cast<frmBrowser*>(ticker->BrowserForm.data());
            return QString("%1, %2").arg(
                ticker->Browser() && open ? QString("browser %1").arg(open->Module()) : QString("no browser"), tab);
        };
        const QString pressed104 =
            QString("browser 104, tab pressed at %1,%2").arg(l.tabPicture.x()).arg(l.tabPicture.y());
        const QString pressed105 =
            QString("browser 105, tab pressed at %1,%2").arg(l.otherTabPicture.x()).arg(l.otherTabPicture.y());

        press(ticker.get(), l.tab);
        settle();
        EXPECT_EQ(look(), pressed104);
        // The same tab again, the pointer where it was: the window closes and the tab comes up,
        // and stays up as the pointer goes along the lines and leaves the ticker.
        click(ticker.get(), l.tab);
        settle();
        EXPECT_EQ(look(), "no browser, no tab pressed");
        hover(ticker.get(), {ticker->width() / 2, ticker->height() / 2});
        QTest::mouseMove(ticker->windowHandle(), {ticker->width() + 20, ticker->height() + 20});
        EXPECT_EQ(look(), "no browser, no tab pressed");

        // Another tab, pressed on its hover picture or where none shows: that tab looks pressed.
        press(ticker.get(), l.tab);
        settle();
        press(ticker.get(), l.otherTab);
        settle();
        EXPECT_EQ(look(), pressed105);
        click(ticker.get(), l.tab);
        settle();
        EXPECT_EQ(look(), pressed104);
        // Another tab's hover picture pressed with another button: nothing opens, nothing looks
        // pressed but the open window's tab.
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(button == Qt::RightButton ? "right" : "middle");
            hover(ticker.get(), l.otherTab);
            ASSERT_EQ(ticker->picOver.count(), 1);
            QTest::mousePress(ticker->windowHandle(), button, {}, l.otherTab);
            QTest::mouseRelease(ticker->windowHandle(), button, {}, l.otherTab);
            settle();
            EXPECT_EQ(look(), pressed104);
        }

        // The window's own close hot spot.
        press(ticker->BrowserForm, l.close);
        settle();
        EXPECT_EQ(look(), "no browser, no tab pressed");
    }
}

// Hide from the tray menu while a window loads: the load ends unseen, Show brings back what is
// open at its place, and the menu offers what matches the screen.
TEST_F(InputWhileWaitingTest, AWindowWhoseLoadEndsWhileHiddenStaysHiddenUntilShow)
{
    struct Case
    {
        const char* what;
        QPoint at;
        QString afterShow;
    };
    const Case cases[] = {
        {"a browser tab", kTab104, "ticker, browser 104"},
        {"the board button", kBoardButton, "board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        QTimer::singleShot(kLateMs / 3, [this] { ticker->mnuHide->trigger(); });
        press(ticker.get(), c.at);
        settle();
        EXPECT_EQ(onScreen(), "");
        ticker->oNotifex_TrayMouseEvent(0);
        EXPECT_TRUE(ticker->mnuShow->isVisible());
        EXPECT_FALSE(ticker->mnuHide->isVisible());

        ticker->mnuShow->trigger();
        settle();
        EXPECT_EQ(onScreen(), c.afterShow);
        if (ticker->BrowserForm) {
            EXPECT_EQ(ticker->BrowserForm->pos(), frmBrowser::placeUnder(ticker.get()));
        }
        ticker->oNotifex_TrayMouseEvent(0);
        EXPECT_TRUE(ticker->mnuHide->isVisible());
        EXPECT_FALSE(ticker->mnuShow->isVisible());
    }
}

// On the demo's layout the board's Back lies over the ticker's Promotions tab. After Back, a
// click with the pointer still there opens Promotions: the ticker took its hover from where the
// pointer is, not from where it was when the board replaced it.
TEST_F(InputWhileWaitingTest, AWindowThatAppearsUnderTheStillPointerActsOnTheHotSpotThere)
{
    demoLayout = true;
    TearDown();
    SetUp();
    pointAndClick(ticker.get(), kDemoBoardButton);
    settle();
    ASSERT_EQ(onScreen(), "board");
    pointAndClick(gBarForm, kDemoBoardBack);
    settle();
    ASSERT_EQ(onScreen(), "ticker");
    const HotSpot* under = HotSpotRow(ticker->CurrentHotSpot);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->Tip, "Open Promotions below the ticker");
    EXPECT_EQ(ticker->mousePointer(), 99);

    click(ticker.get(), kDemoPromotions);
    settle();
    EXPECT_EQ(onScreen(), "ticker, browser 104");
}

// The sounds turned off on the board: back on the ticker, its button shows them off, and its next
// press turns them on.
TEST_F(InputWhileWaitingTest, TheTickersSoundButtonFollowsTheBoardsSwitch)
{
    demoLayout = true;
    TearDown();
    SetUp();
    gSoundOn = true;
    ImageControl* sound = ticker->picSound();
    ASSERT_EQ(sound->Tag, "1");
    pointAndClick(ticker.get(), kDemoBoardButton);
    settle();
    ASSERT_TRUE(gBarForm);
    pointAndClick(gBarForm, kDemoSound);
    EXPECT_FALSE(gSoundOn);
    pointAndClick(gBarForm, kDemoBoardBack);
    settle();
    ASSERT_EQ(onScreen(), "ticker");
    EXPECT_EQ(sound->Tag, "3");
    EXPECT_EQ(sound->picture().toImage(), ticker->ilSound(3).toImage());

    pointAndClick(ticker.get(), kDemoSound);
    EXPECT_TRUE(gSoundOn);
    EXPECT_EQ(ReadSetting("General", "Sound", 0), "1");
    EXPECT_EQ(sound->Tag, "1");
}

// The updater download of start-up: the worker calls back after DelayMs, as after a transfer.
class LateDownload : public WebServiceWorker
{
public:
    explicit LateDownload(int DelayMs) : m_delayMs(DelayMs) {}
    void setForm(QObject* Form) override { m_form = Form; }
    void setCaption(const QString& Caption) override { m_caption = Caption; }
    void WebServiceConnect(const QString&, const QString&, const QString&, const QString&) override
    {
        ADD_FAILURE() << "the updater fetch asks the service nothing";
    }
    void Download(const QString&, const QString&, QObject*, bool) override
    {
        QTimer::singleShot(m_delayMs, [form = m_form, caption = m_caption] {
            QVariantList args{true, caption};
            if (form) {
                CallByName::call(form, "DoneDownload", args);
            }
        });
    }

private:
    int m_delayMs;
    QPointer<QObject> m_form;
    QString m_caption;
};

// Start-up's progress window goes when the updater download ends, also while a window that the
// user opened during the download still waits for its module inside start-up's wait. A press on
// the progress window itself or on the ticker's body leaves it up until then.
TEST_F(InputWhileWaitingTest, TheUpdaterProgressWindowGoesWhenTheDownloadEnds)
{
    static constexpr int kDownloadMs = kLateMs / 3;
    const auto progressWindow = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<frmProgress*>(window); progress && progress->isVisible()) {
                return progress;
            }
        }
        return static_cast<frmProgress*>(nullptr);
    };
    struct Case
    {
        const char* what;
        std::function<void(InputWhileWaitingTest&)> meanwhile;
        QString after; // the windows shown once all is over
    };
    const Case cases[] = {
        {"the board button", [](InputWhileWaitingTest& t) { press(t.ticker.get(), kBoardButton); }, "board"},
        {"a browser tab", [](InputWhileWaitingTest& t) { press(t.ticker.get(), kTab104); }, "ticker, browser 104"},
        {"a press on the progress window",
         [&](InputWhileWaitingTest&) {
             press(progressWindow(), {100, 20});
         },
         "ticker"},
        {"a press on the ticker's body",
         [](InputWhileWaitingTest& t) {
             press(t.ticker.get(), {230, 38});
         },
         "ticker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // What the screen shows through the fetch, each change once.
        QStringList seen;
        const auto look = [&] {
            const QString now = QString("%1, progress %2")
                                    .arg(ticker->bTimerVersion ? "downloading" : "downloaded")
                                    .arg(progressWindow() ? "up" : "gone");
            if (seen.isEmpty() || seen.last() != now) {
                seen << now;
            }
        };
        QTimer looking;
        QObject::connect(&looking, &QTimer::timeout, look);
        looking.start(5);
        QTimer::singleShot(0, [&] {
            look();
            c.meanwhile(*this);
        });
        Startup::FetchUpdater(ticker.get(), [] { return std::make_unique<LateDownload>(kDownloadMs); });
        settle();
        look();
        looking.stop();
        EXPECT_EQ(seen, (QStringList{"downloading, progress up", "downloaded, progress gone"}));
        EXPECT_EQ(onScreen(), c.after);
    }
}

TEST(CaptionDragTest, OnlyAMoveWithTheButtonHeldDragsTheWindow)
{
    QWidget window;
    window.setGeometry(100, 100, 80, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    QWindow* handle = window.windowHandle();
    const auto dragging = [&] { return window.findChild<QObject*>("CaptionDrag") != nullptr; };

    // A quick click: press and release without a move stay a click.
    QTest::mousePress(handle, Qt::LeftButton, {}, {10, 10});
    CaptionDrag::start(&window);
    EXPECT_TRUE(dragging());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, {10, 10});
    EXPECT_FALSE(dragging());
    QTest::mouseMove(handle, {40, 15});
    EXPECT_EQ(window.pos(), start);

    // A press and a move with the button held: the window goes along.
    QTest::mousePress(handle, Qt::LeftButton, {}, {10, 10});
    CaptionDrag::start(&window);
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), window.mapToGlobal(QPointF(30, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&window, &move);
    EXPECT_NE(window.pos(), start);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, {30, 10});
    EXPECT_FALSE(dragging());
}

} // namespace
