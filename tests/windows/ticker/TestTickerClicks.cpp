// The ticker window's clicks, marquee double-clicks, sound button, tray menu and closing, on a
// window built from served objects, with recording stand-ins for the other windows and the pop-up
// library. Presses and moves go through the window system where the routing matters.
#include "AnimateWindow.h"
#include "EndProgram.h"
#include "FakeDisplayMsg.h"
#include "GameInfo.h"
#include "MsgScroller.h"
#include "Settings.h"
#include "TickerClicks.h"
#include "TickerWindows.h"
#include "TrayIcon.h"
#include "TrayMenu.h"
#include "WebServiceWorker.h"
#include "WindowBuilder.h"
#include "WindowsFixture.h"
#include "frmDesktop.h"
#include "ucFormattedLabel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>

// These PrintTo overloads sit in Qt's namespace so that googletest finds them by
// argument-dependent lookup, and a failed comparison prints QString, QStringList and QPoint values
// as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(", ").toStdString() << ']';
}
inline void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}
QT_END_NAMESPACE

namespace {

// Answers the module request with the test's objects, without a document.
class ModuleWorker : public WebServiceWorker
{
public:
    explicit ModuleWorker(QList<ModuleObject> objects) : m_objects(std::move(objects)) {}
    void setForm(QObject* Form) override { m_form = qobject_cast<frmDesktop*>(Form); }
    void setCaption(const QString&) override {}
    // Ignores its four arguments. It stores the test's objects in the current module's entry and
    // clears ModuleBusy, which stands in for the answer a real request would bring. setForm must
    // first have been given a frmDesktop, because m_form is dereferenced without a check.
    void WebServiceConnect(const QString&, const QString&, const QString&, const QString&) override
    {
        gModules[m_form->ModuleIndex].Objects = m_objects;
        m_form->ModuleBusy = false;
    }

private:
    QList<ModuleObject> m_objects;
    frmDesktop* m_form = nullptr;
};

// A browser or board window that records what the ticker does with it, and as it closes clears
// the ticker's flag the way the real windows do.
class FakeWindow : public SkinnedForm
{
public:
    FakeWindow(QStringList& log, frmDesktop& ticker, bool board, QWidget* parent)
        : SkinnedForm(parent), m_log(log), m_ticker(&ticker), m_board(board)
    {
        resize(200, 30);
    }
    void load(int16_t module)
    {
        setModuleId(module);
        m_log << QStringLiteral("%1 %2 load, ticker %3, promo %4")
                     .arg(kind())
                     .arg(module)
                     .arg(m_ticker->isEnabled() ? "enabled" : "disabled")
                     .arg(gPromoID);
        if (onLoad) {
            onLoad();
        }
    }
    std::function<void()> onLoad;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        m_log << QStringLiteral("%1 %2 close").arg(kind()).arg(moduleId());
        // A browser only clears the ticker's browser flag. A board acts only while the ticker's
        // Bar flag is still set: it clears the flag, moves the ticker to the board's position and
        // shows it again. That is why a closed board at (300, 200) leaves the ticker there.
        if (m_ticker && !m_board) {
            m_ticker->setBrowser(false);
        } else if (m_ticker && m_ticker->Bar()) {
            m_ticker->setBar(false);
            m_ticker->move(pos());
            m_ticker->show();
        }
        event->accept();
    }

private:
    QString kind() const { return m_board ? QStringLiteral("board") : QStringLiteral("browser"); }

    QStringList& m_log;
    // A QPointer, so that a window that outlives the ticker sees null here and its close leaves
    // the ticker alone.
    QPointer<frmDesktop> m_ticker;
    bool m_board;
};

class FakeWindows : public TickerWindows
{
public:
    SkinnedForm* newBrowser(frmDesktop& owner) override
    {
        // The browser is a child of the ticker that owns it, but the Qt::Window flag makes it a
        // separate top-level window. It takes a copy of onBrowserLoad, so the hook runs for every
        // browser window.
        auto* window = new FakeWindow(log, owner, false, &owner);
        window->setWindowFlag(Qt::Window);
        window->onLoad = onBrowserLoad;
        browsers.append(window);
        return window;
    }
    SkinnedForm* newBoard() override
    {
        // A board has no parent and reaches the ticker through the ticker field, which SetUp must
        // have set first. std::exchange hands the hook to this board only, so a hook that opens
        // another board does not run again inside that board's load.
        auto* window = new FakeWindow(log, *ticker, true, nullptr);
        window->onLoad = std::exchange(onBoardLoad, {});
        boards.append(window);
        return window;
    }
    // The static_cast holds only for windows this factory created, which are all FakeWindow.
    void setModule(SkinnedForm* window, int16_t value) override { static_cast<FakeWindow*>(window)->load(value); }
    void Board(SkinnedForm*) override { log << "board records"; }
    SkinnedForm* boardWindow() override { return board; }
    void setBoardWindow(SkinnedForm* window) override { board = window; }
    // A request on behalf of any other owner logs "preferences?", so a wrong owner fails the log
    // comparison.
    void openPreferences(frmDesktop& owner) override { log << (&owner == ticker ? "preferences" : "preferences?"); }
    // "drag" with the left button, "drag <button>" with another.
    void captionDrag(QWidget* window, Qt::MouseButton button) override
    {
        // For example, a right-button drag of the ticker logs "drag right", and a drag of any
        // other window logs "drag?" followed by the button.
        const QString with = button == Qt::LeftButton ? QString() : button == Qt::RightButton ? " right" : " other";
        log << (window == ticker ? "drag" : "drag?") + with;
    }
    bool trayAvailable() override { return tray; }

    // The browser windows still open, as "module" texts.
    QStringList openBrowsers() const
    {
        // Windows already deleted are null in the QPointer list and are skipped, like hidden ones;
        // the rest are listed in the order they were created.
        QStringList open;
        for (const auto& window : browsers) {
            if (window && window->isVisible()) {
                open << QString::number(window->moduleId());
            }
        }
        return open;
    }

    QStringList log;
    frmDesktop* ticker = nullptr;
    QPointer<SkinnedForm> board;
    QList<QPointer<SkinnedForm>> browsers;
    QList<QPointer<SkinnedForm>> boards;
    std::function<void()> onBrowserLoad;
    std::function<void()> onBoardLoad; // the next board window's, once
    bool tray = true;
};

class FakePopup final : public FakeDisplayMsg
{
public:
    explicit FakePopup(QList<QStringList>& balloons) : m_balloons(balloons) {}
    // Records each argument as text, in parameter order: flags as "True" or "False", the form as
    // "ticker" only when it is gDesktopForm, and ItemData as "data" or "missing". The marquee test
    // compares one balloon against this exact list.
    void popUpBalloon(const QString& Message, const QString& title, IconType Icon, bool showClose, qint16 autoCloseTime,
                      qint16 fontSize, const QString& fontFace, bool PutAtCurrentMousePos, qint16 XinPixels,
                      qint16 YinPixels, bool Button1, const QString& Caption1, bool Button2, const QString& Caption2,
                      bool Button3, const QString& Caption3, QObject* FormX, bool vbMod, qint16 intBoxes,
                      const QString& Style, const QVariant& ItemData) override
    {
        const auto b = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
        m_balloons.append({Message,
                           title,
                           QString::number(Icon),
                           b(showClose),
                           QString::number(autoCloseTime),
                           QString::number(fontSize),
                           fontFace,
                           b(PutAtCurrentMousePos),
                           QString::number(XinPixels),
                           QString::number(YinPixels),
                           b(Button1),
                           Caption1,
                           b(Button2),
                           Caption2,
                           b(Button3),
                           Caption3,
                           FormX == gDesktopForm ? "ticker" : "other",
                           b(vbMod),
                           QString::number(intBoxes),
                           Style,
                           ItemData.isValid() ? "data" : "missing"});
    }

private:
    ~FakePopup() override = default;
    QList<QStringList>& m_balloons;
};

ModuleObject object(int component, int action, QRect r, const QString& url = {}, const QString& image = {})
{
    // Every object belongs to module 100. A hot spot also gets its four corners, clockwise from
    // the top-left, as "x,y" pairs separated by ';'. For {25, 0, 20, 10} that gives right 45 and
    // bottom 10, so "25,0;45,0;45,10;25,10".
    ModuleObject o;
    o.Component = component;
    o.Action = action;
    o.Module = 100;
    o.X = r.x();
    o.Y = r.y();
    o.Width = r.width();
    o.Height = r.height();
    o.URL = url;
    o.Image = image;
    if (component == HotSpotComponent) {
        const int right = r.x() + r.width(), bottom = r.y() + r.height();
        o.Coordenates = QStringLiteral("%1,%2;%3,%2;%3,%4;%1,%4").arg(r.x()).arg(r.y()).arg(right).arg(bottom);
    }
    return o;
}

class TickerClicksTest : public WindowsFixture
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        ends.clear();
        opened.clear();
        balloons.clear();
        DK_WB = "http://book/default.asp";
        gPromoID = gStoryID = 0;
        gMessages.clear();
        gBoard.clear();
        writeSettings("[General]\nSound=1\n");
        writePicture("tab.png", {20, 10}, Qt::darkBlue);
        writePicture("logo.png", {16, 16}, Qt::darkGreen);
        // Page openings are recorded rather than performed. The animation pacer only processes
        // pending events for each step. EndProgram records exit codes instead of ending the
        // process.
        Shell::setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        AnimateWindow::setPacer([](int) { QCoreApplication::processEvents(); });
        EndProgram::setHandler([this](int code) { ends << code; });

        // The top row holds the tabs for modules 104 and 105 at x 0 and 25, then one 10×10 hot
        // spot per action from x 50 to 155. The second row holds the marquee, label, sound button
        // and logo. The tests' points rely on these rectangles: (5, 5) hits tab 104, (30, 5) tab
        // 105 and (205, 25) the logo.
        objects = {
            object(HotSpotComponent, 205, {0, 0, 20, 10}, "104", "tab.png"),
            object(HotSpotComponent, 205, {25, 0, 20, 10}, "105", "tab.png"),
            object(HotSpotComponent, 214, {50, 0, 10, 10}),
            object(HotSpotComponent, 204, {65, 0, 10, 10}),
            object(HotSpotComponent, 202, {80, 0, 10, 10}),
            object(HotSpotComponent, 203, {95, 0, 10, 10}),
            object(HotSpotComponent, 207, {110, 0, 10, 10}),
            object(HotSpotComponent, 208, {125, 0, 10, 10}),
            object(HotSpotComponent, 212, {140, 0, 10, 10}),
            object(HotSpotComponent, 213, {155, 0, 10, 10}),
            object(MarqueeComponent, 210, {0, 20, 100, 14}),
            object(LabelComponent, 206, {110, 20, 60, 16}),
            object(SoundButtonComponent, 0, {180, 20, 16, 16}),
            object(LogoComponent, 0, {200, 20, 16, 16}, {}, "logo.png"),
        };
        if (edit) {
            edit(objects);
        }
        windows = std::make_shared<FakeWindows>();
        frmDesktop::Services services;
        // The worker copies objects when it is created, so an edit made through rebuild is what
        // the window gets.
        services.createWorker = [this] { return std::make_unique<ModuleWorker>(objects); };
        services.downloadPackage = [](const QString&, const QString&, ProgressTarget*) {};
        services.windows = windows;
        services.createPopup = [this] { return InprocPtr<_DisplayMsg>(new FakePopup(balloons)); };
        ticker = std::make_unique<frmDesktop>(services);
        // FakePopup and FakeWindows compare against gDesktopForm and windows->ticker, so both are
        // set before any click can reach them.
        gDesktopForm = ticker.get();
        windows->ticker = ticker.get();
        ticker->setModule(100);
        // Both timers stop right after setModule, so board and message refreshes cannot fire in
        // the middle of a test.
        ticker->tmBoard.stop();
        ticker->tmMessages.stop();
        ticker->resize(240, 40);
        // The tray icon is a child of the ticker; the closing tests expect it to be destroyed when
        // the ticker closes.
        tray = new TrayIcon(TrayIcon::Host::SendsDoubleClicks, ticker.get());
        tray->AddIcon(ticker.get(), 0, "Desktop");
        ticker->setNotifex(tray);
    }

    // The window built again from the objects as edit leaves them.
    void rebuild(const std::function<void(QList<ModuleObject>&)>& change)
    {
        // edit applies to this one SetUp only. It is cleared afterwards, so later TearDown and
        // SetUp pairs inside a test's loop build the default table again.
        TearDown();
        edit = change;
        SetUp();
        edit = {};
    }

    void TearDown() override
    {
        // The ticker goes first. Every top-level widget left over is then held by a QPointer
        // before deletion, so one that was already deleted as another's child is skipped and not
        // deleted twice.
        ticker.reset();
        QList<QPointer<QWidget>> left;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            left << w;
        }
        for (const QPointer<QWidget>& w : left) {
            delete w.data();
        }
        EndProgram::setHandler({});
        EndProgram::reset();
        AnimateWindow::setPacer({});
        Shell::setUrlOpener({});
        gPromoID = gStoryID = 0;
        WindowsFixture::TearDown();
    }

    void showTicker()
    {
        ticker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ticker.get()));
    }

    // The ticker's hot-spot row of the action (and for 205, of the module its object names).
    int32_t row(int action, const QString& url = {})
    {
        // gHotSpots rows are numbered from 1, and ObjectIndex counts the module's objects from 1.
        // The first module-100 row with the action wins; a url narrows the search to the tab whose
        // object names that module. No match adds a failure and returns 0.
        for (int32_t n = 1; n <= gHotSpots.size(); ++n) {
            const HotSpot& spot = gHotSpots[n - 1];
            if (spot.Module == 100 && spot.Action == action &&
                (url.isEmpty() || gModules[ticker->ModuleIndex].Objects[spot.ObjectIndex - 1].URL == url)) {
                return n;
            }
        }
        ADD_FAILURE() << "no row for " << action;
        return 0;
    }

    // A left press acting on the row, as the mouse-down handler sees it after a hover hit.
    void clickRow(int32_t n)
    {
        // Sets the hover state by hand and calls the mouse-down handler directly, leaving out the
        // window system and the drag that a real press would start.
        ticker->CurrentHotSpot = n;
        ticker->OverHotSpot = true;
        ticker->clicks().Form_MouseDown(Qt::LeftButton);
    }
    void clickTab(const QString& module) { clickRow(row(205, module)); }

    // The pointer onto the spot from off the hot spots: a move to where it already is counts for nothing.
    void hoverAt(QPoint at)
    {
        // (239, 39) is the bottom-right corner of the 240×40 ticker, away from every hot spot, so
        // the next move is a real change of hot spot.
        QTest::mouseMove(ticker->windowHandle(), QPoint(239, 39));
        QTest::mouseMove(ticker->windowHandle(), at);
    }

    // The marquee lines and the labels are indexed from 1.
    MsgScroller& line() { return *ticker->mqMarquee()->at(1); }
    ucFormattedLabel& label() { return *ticker->txt()->at(1); }
    QPoint centre(const QRect& r) const { return r.center(); }

    QList<ModuleObject> objects;
    std::function<void(QList<ModuleObject>&)> edit;
    std::shared_ptr<FakeWindows> windows;
    std::unique_ptr<frmDesktop> ticker;
    QPointer<TrayIcon> tray;
    QStringList opened;
    QList<int> ends;
    QList<QStringList> balloons;
};

TEST_F(TickerClicksTest, EachActionOfTheTickerDoesItsThing)
{
    struct Case
    {
        int action;
        QStringList log; // what the other windows were asked, the drag aside
        bool hidden;     // bHide afterwards
        int ends;        // program ends
    };
    const Case cases[] = {
        {202, {}, true, 0},
        {203, {}, false, 0},
        {204, {}, false, 1},
        {205, {"browser 105 load, ticker enabled, promo 0"}, false, 0},
        {207, {}, false, 0},
        {208, {}, false, 0},
        {212, {"preferences"}, false, 0},
        {214, {"board 108 load, ticker enabled, promo 0", "board records"}, false, 0},
        {213, {}, false, 0},
    };
    gBoard = {CycleTestSupport::boardGame(1), CycleTestSupport::boardGame(2), CycleTestSupport::boardGame(3)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TearDown();
        SetUp();
        // SetUp clears gBoard, so the three games are put back on each round. With three games,
        // 207 leaves game index 3, 208 leaves 1, and every other action leaves 0.
        gBoard = {CycleTestSupport::boardGame(1), CycleTestSupport::boardGame(2), CycleTestSupport::boardGame(3)};
        // Only action 203 starts hidden; the table expects it to show the ticker, while 202 hides
        // it.
        ticker->bHide = c.action == 203;
        clickRow(row(c.action, c.action == 205 ? "105" : QString()));
        EXPECT_EQ(windows->log, c.log);
        EXPECT_EQ(ticker->bHide, c.hidden);
        EXPECT_EQ(ends.size(), c.ends);
        EXPECT_EQ(ticker->Browser(), c.action == 205);
        EXPECT_EQ(ticker->Bar(), c.action == 214);
        EXPECT_EQ(ticker->isEnabled(), true);
        const int game = c.action == 207 ? 3 : c.action == 208 ? 1 : 0;
        EXPECT_EQ(ticker->gameInfo().GameIndex(), game);
    }
}

TEST_F(TickerClicksTest, BrowserTabsToggleOneWindow)
{
    struct Case
    {
        const char* name;
        QStringList before; // tabs clicked first
        QString press;      // a tab ("104") or a promotion double-click ("P9")
        QStringList open;   // the browser windows open afterwards
        int loads;          // windows loaded in all
    };
    const Case cases[] = {
        {"closed, tab 104", {}, "104", {"104"}, 1},         {"104 open, tab 104", {"104"}, "104", {}, 1},
        {"104 open, tab 105", {"104"}, "105", {"105"}, 2},  {"promotion, nothing open", {}, "P9", {"104"}, 1},
        {"promotion, 105 open", {"105"}, "P9", {"104"}, 2}, {"promotion, 104 open", {"104"}, "P9", {"104"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const QString& tab : c.before) {
            clickTab(tab);
        }
        // A key that starts with 'P' goes through the marquee's click signal as a promotion, not
        // through a tab.
        if (c.press.startsWith('P')) {
            line().AddItem("A promotion", c.press);
            emit line().HotSpotClick(1);
        } else {
            clickTab(c.press);
        }
        // Lets deferred closes and deletions run before the open windows are counted.
        QApplication::processEvents();
        EXPECT_EQ(windows->openBrowsers(), c.open);
        EXPECT_EQ(ticker->Browser(), !c.open.isEmpty());
        EXPECT_EQ(!ticker->BrowserForm.isNull(), !c.open.isEmpty());
        EXPECT_EQ(windows->log.filter("load").size(), c.loads);
        // The ticker stays enabled (its menu and dialogs usable); the promotion's id only meanwhile.
        for (const QString& load : windows->log.filter("load")) {
            EXPECT_TRUE(load.contains("ticker enabled")) << load.toStdString();
            EXPECT_EQ(load.contains("promo 9"), c.press == "P9" && load == windows->log.filter("load").last())
                << load.toStdString();
        }
        EXPECT_TRUE(ticker->isEnabled());
        EXPECT_EQ(gPromoID, 0);
    }
}

TEST_F(TickerClicksTest, TheNewBrowserWindowIsOwnedTaggedAndDocksUnderTheTicker)
{
    showTicker();
    ticker->move(100, 50);
    clickTab("104");
    ASSERT_TRUE(ticker->BrowserForm);
    EXPECT_EQ(qobject_cast<SkinnedForm*>(ticker->BrowserForm)->Tag, "Parent=0");
    EXPECT_EQ(ticker->BrowserForm->parentWidget(), ticker.get());
    // The ticker moves and the browser window follows: 200 twips (13.3 pixels) above the ticker's
    // lower edge.
    ticker->move(300, 120);
    // Worked through: the ticker's top at 120 plus its height of 40 gives 160, and 13.3 pixels
    // above that is 146.7, which comes out as 146.
    EXPECT_EQ(ticker->BrowserForm->pos(), QPoint(300, 146));
}

TEST_F(TickerClicksTest, ATabThatNamesNoModuleOnlyClosesTheOpenWindow)
{
    // objects[1] is the second tab, whose URL changes from "105" to "Lines". With 104 open, a
    // press on it closes that window and opens nothing.
    rebuild([](QList<ModuleObject>& objects) { objects[1].URL = "Lines"; });
    clickTab("104");
    clickRow(row(205, "Lines"));
    EXPECT_TRUE(windows->openBrowsers().isEmpty());
    EXPECT_FALSE(ticker->Browser());
}

TEST_F(TickerClicksTest, TheBoardTakesTheTickersPlaceAndTheTickerKeepsItsShape)
{
    showTicker();
    const QRegion shape(QRect(0, 0, 240, 30));
    ticker->setMask(shape);
    ticker->move(40, 60);
    // A tab pressed and its window open: the board closes it and clears the pressed look.
    hoverAt(QPoint(5, 5));
    // The press must land while exactly one hover picture shows, and it goes through the window
    // system, so the log starts with the browser load.
    ASSERT_EQ(ticker->picOver.count(), 1);
    QTest::mousePress(ticker->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(ticker->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(ticker->picTab->isVisible());
    ASSERT_EQ(windows->openBrowsers(), QStringList{"104"});

    clickRow(row(214));
    // mid(1) drops the first entry, browser 104's load; the drag that followed the real press
    // comes first in what remains.
    EXPECT_EQ(windows->log.mid(1),
              (QStringList{"drag", "browser 104 close", "board 108 load, ticker enabled, promo 0", "board records"}));
    EXPECT_TRUE(windows->openBrowsers().isEmpty());
    EXPECT_FALSE(ticker->picTab->isVisible());
    EXPECT_TRUE(ticker->picTab->picture().isNull());
    ASSERT_TRUE(windows->board);
    EXPECT_EQ(windows->board->pos(), QPoint(40, 60));
    EXPECT_TRUE(windows->board->isVisible());
    EXPECT_FALSE(ticker->isVisible());
    EXPECT_TRUE(ticker->Bar());
    EXPECT_EQ(ticker->mask(), shape);

    // A second board replaces the first.
    QPointer<SkinnedForm> first = windows->board.data();
    windows->log.clear();
    ticker->clicks().OpenBar();
    EXPECT_EQ(windows->log.first(), "board 108 close");
    // Runs pending deleteLater calls, so the replaced board is really deleted and the QPointer to
    // it reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(windows->board.isNull());
}

TEST_F(TickerClicksTest, ABoardButtonPressedAgainWhileTheBoardLoadsLeavesOneBoard)
{
    showTicker();
    // The ticker stays enabled while the board window loads: a second press replaces that window.
    windows->onBoardLoad = [this] { ticker->clicks().OpenBar(); };
    ticker->clicks().OpenBar();
    QStringList shown;
    for (const auto& board : windows->boards) {
        if (board && board->isVisible()) {
            shown << (board == windows->board ? "current" : "replaced");
        }
    }
    EXPECT_EQ(shown, QStringList{"current"});
    EXPECT_FALSE(ticker->isVisible());
    EXPECT_TRUE(ticker->Bar());
}

TEST_F(TickerClicksTest, MarqueeItemsOpenTheirPagesAndMessages)
{
    MessageItem message;
    message.MessageId = 7;
    message.Title = "Welcome";
    message.Message = "  Your bonus is ready  ";
    gMessages = {message};
    struct Case
    {
        const char* key;
        QStringList opened;
        int balloons;
    };
    // G and s keys build URLs from DK_WB. M7 opens a balloon because message 7 is in gMessages,
    // while m8 names no stored message. Sabc, a bare G, X5 and an empty key do nothing.
    const Case cases[] = {
        {"G4711", {"http://book/default.asp?gid=4711&tck=1&gtype=1"}, 0},
        {"s12", {"http://book/default.asp?tabid=NewsLetter&sid=12&tck=1"}, 0},
        {"M7", {}, 1},
        {"m8", {}, 0}, // no such message
        {"Sabc", {}, 0},
        {"G", {}, 0},
        {"X5", {}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        opened.clear();
        balloons.clear();
        line().Clear();
        line().AddItem("an item", c.key);
        emit line().HotSpotClick(1);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(balloons.size(), c.balloons);
        EXPECT_EQ(gStoryID, 0);
        EXPECT_TRUE(windows->openBrowsers().isEmpty());
    }
    line().Clear();
    line().AddItem("the message", "M7");
    emit line().HotSpotClick(1);
    ASSERT_EQ(balloons.size(), 1);
    // The message text arrives trimmed of its surrounding spaces, under its title, with the ticker
    // as the form and no item data.
    EXPECT_EQ(balloons[0], (QStringList{"Your bonus is ready",
                                        "Welcome",
                                        "64",
                                        "True",
                                        "10",
                                        "8",
                                        "MS Sans Serif",
                                        "True",
                                        "0",
                                        "0",
                                        "False",
                                        "",
                                        "False",
                                        "",
                                        "False",
                                        "",
                                        "ticker",
                                        "False",
                                        "1",
                                        "Balloon",
                                        "missing"}));
}

TEST_F(TickerClicksTest, APromotionWithoutAPromotionsTabDoesNothing)
{
    // objects[0] now names 106, so no tab names 104, the module a promotion opens. The press loads
    // nothing and no promotions row is remembered.
    rebuild([](QList<ModuleObject>& objects) { objects[0].URL = "106"; });
    line().AddItem("A promotion", "P3");
    emit line().HotSpotClick(1);
    EXPECT_TRUE(windows->log.isEmpty());
    EXPECT_EQ(ticker->clicks().PromoHotSpot(), 0);
    EXPECT_EQ(gPromoID, 0);
}

TEST_F(TickerClicksTest, ThePromotionsTabIsFoundAgainAfterTheTableChanged)
{
    line().AddItem("A promotion", "P3");
    emit line().HotSpotClick(1);
    const int32_t first = ticker->clicks().PromoHotSpot();
    ASSERT_EQ(first, row(205, "104"));
    // Another window's rows come and go; a row of its own lands on the remembered number.
    HotSpot other = gHotSpots[first - 1];
    other.Module = 105;
    gHotSpots.prepend(other);
    windows->log.clear();
    emit line().HotSpotClick(1);
    EXPECT_EQ(ticker->clicks().PromoHotSpot(), first + 1);
    EXPECT_EQ(windows->openBrowsers(), QStringList{"104"});
}

TEST_F(TickerClicksTest, TheSoundButtonFlipsTheSettingAtOnce)
{
    showTicker();
    ImageControl* sound = ticker->picSound();
    ASSERT_TRUE(sound->isVisible());
    ASSERT_EQ(sound->Tag, "1");
    struct Step
    {
        QString written;
        bool on;
        int picture;
    };
    // Starting from Sound=1, the first click writes 3 with picture 4 and the second writes 1 with
    // picture 2; the setting file and the button's Tag move together.
    for (const Step& step : {Step{"3", false, 4}, Step{"1", true, 2}}) {
        QTest::mouseClick(sound, Qt::LeftButton);
        EXPECT_EQ(ReadSetting("General", "Sound", 0), step.written);
        EXPECT_EQ(gSoundOn, step.on);
        EXPECT_EQ(sound->Tag, step.written);
        EXPECT_EQ(sound->picture().toImage(), ticker->ilSound(step.picture).toImage());
    }
    // A right click does not flip it; a move over it lights the picture of the state it is in.
    QTest::mouseClick(sound, Qt::RightButton);
    EXPECT_EQ(ReadSetting("General", "Sound", 0), "1");
    // Picture 1 is set by hand, so the move over the button has to change it to picture 2 for the
    // sound that is on.
    sound->setPicture(ticker->ilSound(1));
    QTest::mouseMove(ticker->windowHandle(), sound->geometry().center());
    EXPECT_EQ(sound->picture().toImage(), ticker->ilSound(2).toImage());
}

TEST_F(TickerClicksTest, MovingOntoALabelOrMarqueeLineTakesTheHoverBack)
{
    showTicker();
    ImageControl* sound = ticker->picSound();
    for (QWidget* control : {static_cast<QWidget*>(&label()), static_cast<QWidget*>(&line())}) {
        SCOPED_TRACE(control->metaObject()->className());
        // Off the hot spots first: back on the window's first row, the hover would not show its
        // picture again.
        QTest::mouseMove(ticker->windowHandle(), QPoint(230, 5));
        QTest::mouseMove(ticker->windowHandle(), QPoint(5, 5));
        ASSERT_EQ(ticker->picOver.count(), 1);
        // Picture 2 is set by hand; moving onto the control must clear the hover picture and put
        // the sound button back to picture 1.
        sound->setPicture(ticker->ilSound(2));
        QTest::mouseMove(ticker->windowHandle(), control->geometry().center());
        QApplication::processEvents();
        EXPECT_EQ(ticker->picOver.count(), 0);
        EXPECT_EQ(sound->picture().toImage(), ticker->ilSound(1).toImage());
    }
}

TEST_F(TickerClicksTest, TabsClickedThroughTheirHoverPicturesLookPressedWhileTheirWindowIsOpen)
{
    showTicker();
    const auto press = [&](QPoint at) {
        // The move to (230, 5), away from the hot spots, comes first so that the move onto the tab
        // counts as a new hover.
        QTest::mouseMove(ticker->windowHandle(), QPoint(230, 5));
        QTest::mouseMove(ticker->windowHandle(), at);
        QTest::mouseClick(ticker->windowHandle(), Qt::LeftButton, {}, at);
    };
    struct Step
    {
        QPoint tab;
        QStringList open;
        bool pressed; // and where
    };
    const QPoint promotions(5, 5), lines(30, 5);
    // Pressing the same tab twice opens its window and then closes it. Each time a window is open,
    // the pressed picture covers the point that was clicked.
    for (const Step& step : {Step{promotions, {"104"}, true}, Step{promotions, {}, false},
                             Step{promotions, {"104"}, true}, Step{lines, {"105"}, true}, Step{lines, {}, false}}) {
        press(step.tab);
        QApplication::processEvents();
        EXPECT_EQ(windows->openBrowsers(), step.open);
        EXPECT_EQ(ticker->picTab->isVisible(), step.pressed);
        if (step.pressed) {
            EXPECT_TRUE(ticker->picTab->geometry().contains(step.tab));
        }
    }
}

TEST_F(TickerClicksTest, ALeftPressDragsTheTickerAndARightPressDoesNothing)
{
    showTicker();
    struct Case
    {
        const char* name;
        QPoint at;
        Qt::MouseButton button;
        QStringList log;
        bool mouseIsDown;
    };
    // After a press, MouseIsDown is true for a left button except on the logo; after the release
    // it is always false.
    const Case cases[] = {
        {"left, off the hot spots", {230, 38}, Qt::LeftButton, {"drag"}, true},
        {"right, off the hot spots", {230, 38}, Qt::RightButton, {}, false},
        {"left, a hot spot without action", {160, 5}, Qt::LeftButton, {"drag"}, true},
        {"left, on a tab's hover picture",
         {5, 5},
         Qt::LeftButton,
         {"browser 104 load, ticker enabled, promo 0", "drag"},
         true},
        {"right, on a tab's hover picture", {30, 5}, Qt::RightButton, {}, false},
        {"left, on the logo", {205, 25}, Qt::LeftButton, {"drag"}, false},
        {"right, on the logo", {205, 25}, Qt::RightButton, {"drag right"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows->log.clear();
        QTest::mouseMove(ticker->windowHandle(), c.at);
        QTest::mousePress(ticker->windowHandle(), c.button, {}, c.at);
        EXPECT_EQ(windows->log, c.log);
        EXPECT_EQ(ticker->MouseIsDown, c.mouseIsDown);
        QTest::mouseRelease(ticker->windowHandle(), c.button, {}, c.at);
        EXPECT_FALSE(ticker->MouseIsDown);
        // OpenBar closes any browser window, and closing the board shows the ticker again, so each
        // case starts from a visible ticker with no other windows.
        ticker->clicks().OpenBar(); // closes any browser window
        windows->board->close();
        QApplication::processEvents();
    }
}

TEST_F(TickerClicksTest, NoDragWhenTheButtonWentUpWhileTheWindowLoaded)
{
    showTicker();
    // The button comes up while the browser loads, so the press that follows starts no drag, but
    // the tab still looks pressed.
    windows->onBrowserLoad = [this] { QTest::mouseRelease(ticker->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5)); };
    hoverAt(QPoint(5, 5));
    QTest::mousePress(ticker->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(windows->log, QStringList{"browser 104 load, ticker enabled, promo 0"});
    EXPECT_FALSE(ticker->MouseIsDown);
    EXPECT_TRUE(ticker->picTab->isVisible());
}

TEST_F(TickerClicksTest, ClosedWhileTheBrowserWindowLoadsTheClickGoesNoFurther)
{
    showTicker();
    windows->onBrowserLoad = [this] { ticker->mnuClose->trigger(); };
    hoverAt(QPoint(5, 5));
    QTest::mousePress(ticker->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(windows->log, (QStringList{"browser 104 load, ticker enabled, promo 0", "browser 104 close"}));
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_TRUE(windows->openBrowsers().isEmpty());
    EXPECT_FALSE(ticker->picTab->isVisible());
    // The release is sent to balance the earlier press.
    QTest::mouseRelease(ticker->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(TickerClicksTest, TheTrayEventShowsTheWindowsOrTheMenu)
{
    struct Case
    {
        int event;
        bool hidden;
        QStringList items; // the menu's visible items; empty: no menu
        bool hiddenAfter;
    };
    const Case cases[] = {
        {515, true, {}, false},
        {517, true, {"Show", "Preferences", "", "Close"}, true},
        {517, false, {"Hide", "Preferences", "", "Close"}, false},
        {514, true, {}, true},
        {520, false, {}, false},
    };
    showTicker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ticker->bHide = c.hidden;
        emit tray->TrayMouseEvent(c.event);
        QStringList items;
        // Items are read only when the menu is showing, and the menu is then hidden so the next
        // case starts without it. An empty text is the separator between Preferences and Close.
        if (ticker->mnuPopup->isVisible()) {
            for (QAction* action : ticker->mnuPopup->actions()) {
                if (action->isVisible()) {
                    items << action->text();
                }
            }
            ticker->mnuPopup->hide();
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(ticker->bHide, c.hiddenAfter);
    }
}

TEST_F(TickerClicksTest, HideAndShowActOnTheBoardWhileItIsOpen)
{
    showTicker();
    ticker->clicks().OpenBar();
    SkinnedForm* board = windows->board;
    // While the board is open, Hide hides the board rather than minimizing the ticker, and Show
    // restores the board and leaves the ticker hidden.
    ticker->mnuHide->trigger();
    EXPECT_FALSE(board->isVisible());
    EXPECT_FALSE(ticker->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(ticker->bHide);
    ticker->mnuShow->trigger();
    EXPECT_FALSE(board->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(ticker->isVisible());
    EXPECT_FALSE(ticker->bHide);
}

TEST_F(TickerClicksTest, HideLeavesTheTickerReachableWhereThereIsNoTray)
{
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available);
        windows->tray = available;
        showTicker();
        clickTab("104");
        ticker->mnuHide->trigger();
        // With a tray the ticker is hidden; without one it is minimized and stays visible, so it
        // can still be reached.
        EXPECT_EQ(bool(ticker->windowState() & Qt::WindowMinimized), !available);
        EXPECT_EQ(ticker->isVisible(), !available);
        // The browser window goes and comes back with the ticker that owns it.
        EXPECT_FALSE(ticker->BrowserForm->isVisible());
        ticker->move(10, 20);
        ticker->mnuShow->trigger();
        EXPECT_TRUE(ticker->isVisible());
        EXPECT_TRUE(ticker->BrowserForm->isVisible());
        EXPECT_FALSE(ticker->windowState() & Qt::WindowMinimized);
        // The same docking rule as before: 20 + 40 − 13.3 = 46.7, which comes out as 46.
        EXPECT_EQ(ticker->BrowserForm->pos(), QPoint(10, 46));
        // Closes the browser again, so the next round starts without one.
        clickTab("104");
    }
}

TEST_F(TickerClicksTest, ClosingClosesTheBoardFirstAndEndsTheProgramOnce)
{
    showTicker();
    ticker->move(30, 30);
    ticker->clicks().OpenBar();
    windows->board->move(300, 200);
    windows->log.clear();
    QObject::connect(tray, &QObject::destroyed, [this] { windows->log << "tray released"; });
    EndProgram::setHandler([this](int code) { windows->log << QStringLiteral("end %1").arg(code); });

    // The expected order is: the board closes first and moves the ticker to its own position,
    // (300, 200); then the tray is released; then the program ends with 0. After that the ticker's
    // controls, its module-100 rows and its message timer are all gone.
    ticker->mnuClose->trigger();
    EXPECT_EQ(windows->log, (QStringList{"board 108 close", "tray released", "end 0"}));
    EXPECT_EQ(ticker->pos(), QPoint(300, 200));
    EXPECT_TRUE(tray.isNull());
    EXPECT_EQ(ticker->oNotifex, nullptr);
    EXPECT_EQ(ticker->mqMarquee()->count() + ticker->txt()->count() + ticker->picImage()->count(), 0);
    EXPECT_TRUE(std::none_of(gHotSpots.begin(), gHotSpots.end(), [](const HotSpot& r) { return r.Module == 100; }));
    EXPECT_FALSE(ticker->tmMessages.isActive());

    // Already closing: the window manager's close, the hot spot and the item again do nothing more.
    ticker->close();
    ticker->mnuClose->trigger();
    EXPECT_EQ(windows->log.filter("end").size(), 1);
}

TEST_F(TickerClicksTest, AWindowManagerCloseTakesTheClosePath)
{
    showTicker();
    clickTab("105");
    windows->log.clear();
    // close() returns true, which means the close was accepted; it takes the same path as the menu
    // item, closing the browser, releasing the tray and ending once with 0.
    EXPECT_TRUE(ticker->close());
    EXPECT_EQ(windows->log, QStringList{"browser 105 close"});
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_TRUE(tray.isNull());
    EXPECT_FALSE(ticker->isVisible());
}

} // namespace
