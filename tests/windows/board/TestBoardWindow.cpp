/*
 * Tests the board window against a fake module worker that serves module 108: a 220 x 50 skin, one
 * game label, a sound button and ten hot spots. The fixture replaces animation pacing, label
 * fades, the program's end and the preferences opener with hooks that only count or record. It
 * builds a ticker subclass as the desktop form and fills gBoard with ten games. Each test opens a
 * board as the ticker does and drives it by direct hot-spot calls, timer ticks or presses through
 * the window system. gBarForm, gDesktopForm, gHotSpots, gModules and gBoard are globals, so setup,
 * teardown and the looping tests reset them between boards.
 */
#include "AnimateWindow.h"
#include "EndProgram.h"
#include "GameInfo.h"
#include "LabelFades.h"
#include "ModuleWorker.h"
#include "PreferencesSeam.h"
#include "Pump.h"
#include "Settings.h"
#include "TickerWindows.h"
#include "WindowBuilder.h"
#include "WindowsFixture.h"
#include "frmBar.h"
#include "frmDesktop.h"
#include "ucFormattedLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

using ModuleWorker::row;

// Actions of the board's hot spots, each a 10 x 10 square at x = 20 * its position.
const int kActions[] = {202, 203, 204, 205, 207, 208, 212, 213, 214, 215};

// Gives a point 5 pixels into the action's square; for example 208 is at position 5, so the point
// is (105, 5). An action not in kActions gives a default QPoint.
QPoint inside(int action)
{
    for (int i = 0; i < int(std::size(kActions)); ++i) {
        if (kActions[i] == action) {
            return {20 * i + 5, 5};
        }
    }
    return {};
}

// The hot spots are listed in kActions order so that inside() lands in each one. The skin's
// picture size is the window size the tests expect.
QString boardRows()
{
    QString rows =
        row(108, SkinComponent, 0, "<Image>board.png</Image>") +
        row(108, LabelComponent, GameInfo::GameLabelAction, "<X>10</X><Y>20</Y><Width>180</Width><Height>20</Height>") +
        row(108, SoundButtonComponent, 0, "<X>180</X><Y>2</Y>");
    for (int i = 0; i < int(std::size(kActions)); ++i) {
        const int x = 20 * i;
        // Position i spans x = 20i to 20i + 10 and y = 0 to 10; for example 212, at i = 6, spans x
        // = 120 to 130.
        rows += row(108, HotSpotComponent, kActions[i],
                    QString("<Coordenates>%1,0;%2,0;%2,10;%1,10</Coordenates>").arg(x).arg(x + 10));
    }
    return rows;
}

// The program's own windows, on a desktop that shows tray icons or not as the test says.
class TrayWindows : public TickerWindows
{
public:
    // Every window operation is passed to the program's own desktop windows; only trayAvailable
    // answers from the test's flag.
    SkinnedForm* newBrowser(frmDesktop& owner) override { return m_own->newBrowser(owner); }
    SkinnedForm* newBoard() override { return m_own->newBoard(); }
    void setModule(SkinnedForm* window, int16_t value) override { m_own->setModule(window, value); }
    void Board(SkinnedForm* board) override { m_own->Board(board); }
    SkinnedForm* boardWindow() override { return m_own->boardWindow(); }
    void setBoardWindow(SkinnedForm* board) override { m_own->setBoardWindow(board); }
    void openPreferences(frmDesktop& owner) override { m_own->openPreferences(owner); }
    void captionDrag(QWidget* window, Qt::MouseButton button) override { m_own->captionDrag(window, button); }
    bool trayAvailable() override { return tray; }

    // Read on each trayAvailable call, so a test may change it after the ticker was built.
    bool tray = true;

private:
    // Created with each wrapper, so every fixture has its own set of desktop windows.
    std::unique_ptr<TickerWindows> m_own = createDesktopWindows();
};

// Services with only the window factory set; the other members keep their defaults.
frmDesktop::Services withTray(std::shared_ptr<TrayWindows> windows)
{
    frmDesktop::Services services;
    services.windows = std::move(windows);
    return services;
}

// The ticker's part in the board's closing: it closes the board again and ends the program.
class Ticker : public frmDesktop
{
public:
    explicit Ticker(std::shared_ptr<TrayWindows> windows) : frmDesktop(withTray(std::move(windows))) {}

protected:
    // Counts each close, closes the board if one is registered, then calls EndProgram::end. The
    // fixture's handler makes that end only a counter.
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        if (gBarForm) {
            gBarForm->close();
        }
        EndProgram::end(0);
        event->accept();
    }

public:
    // How many close events reached the ticker; the close test expects exactly one.
    int closes = 0;
};

class BoardWindowTest : public WindowsFixture
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        DK_PATH = "http://svc";
        DK_WS = "http://ws";
        writePicture("board.png", {220, 50}, Qt::darkBlue);
        log.rows = boardRows();
        // Each animation step only pumps events and fades never pause, so opening, hiding and
        // closing finish without waiting.
        AnimateWindow::setPacer([](int) { QApplication::processEvents(); });
        LabelFades::setStepPause([] {});
        // The program's end is only counted, so the test process keeps running.
        EndProgram::setHandler([this](int) { ++ends; });
        // Records "1 1" when the preferences are opened over the board and modal; HotSpotActions
        // checks for exactly that entry.
        PreferencesSeam::setOpener([this](QWidget* owner, bool modal) {
            preferences << QString("%1 %2").arg(owner == gBarForm.data()).arg(modal);
        });
        // The hooks are set before the ticker is built; it is registered as the desktop form and
        // put in bar mode, which the Back hot spot is expected to leave.
        ticker = std::make_unique<Ticker>(windows);
        gDesktopForm = ticker.get();
        ticker->setBar(true);
        gBoard.clear();
        // Games numbered 1 to 10, so paging has room to move and wrap.
        for (int i = 1; i <= 10; ++i) {
            gBoard.append(CycleTestSupport::boardGame(i));
        }
    }
    void TearDown() override
    {
        // The board is deleted while the ticker still exists, and the hooks are cleared so the
        // next test starts with the program's own behaviour.
        delete gBarForm.data();
        gDesktopForm = nullptr;
        ticker.reset();
        PreferencesSeam::setOpener({});
        EndProgram::setHandler({});
        EndProgram::reset();
        LabelFades::setStepPause({});
        AnimateWindow::setPacer({});
        gBoard.clear();
        WindowsFixture::TearDown();
    }

    // A board window opened as the ticker opens it.
    frmBar* open()
    {
        // Each board gets a factory over the same log, so log.requests counts module loads across
        // all windows of a test.
        gBarForm = new frmBar(frmBar::Services{ModuleWorker::factory(log)});
        gBarForm->move(40, 30);
        // The callers check size and hot spots right after open, so the module's objects must be
        // in place when setModule returns; Board then takes the games from gBoard.
        gBarForm->setModule(108);
        gBarForm->Board();
        gBarForm->show();
        return gBarForm;
    }

    void click(frmBar* board, int action)
    {
        // The pointer is moved over the hot spot first so that the press has a hot spot to act on.
        // The assertion message names the action whose square was missed.
        board->Form_MouseMove(inside(action));
        ASSERT_TRUE(board->OverHotSpot) << action;
        board->Form_MouseDown(Qt::LeftButton);
    }

    int rowsOf(int module) const
    {
        // Counts the registered hot spots of one module; closing a board is expected to drop them
        // to zero.
        return int(
            std::count_if(gHotSpots.begin(), gHotSpots.end(), [&](const HotSpot& r) { return r.Module == module; }));
    }

    // Rows served to every worker; a test may replace them, add to them or null them before open.
    ModuleWorker::Log log;
    // Shared with the ticker, so a test can flip tray after construction.
    std::shared_ptr<TrayWindows> windows = std::make_shared<TrayWindows>();
    std::unique_ptr<Ticker> ticker;
    int ends = 0;
    // One entry per preferences opening, as "owner-is-board modal".
    QStringList preferences;
};

TEST_F(BoardWindowTest, ModuleIsFetchedOnceAndTheWindowBuiltEachTime)
{
    frmBar* first = open();
    EXPECT_EQ(log.requests,
              QStringList{"Module http://svc/Common.asmx http://ws/Common getObjectsByModule pModule~108"});
    EXPECT_EQ(first->Module(), 108);
    EXPECT_EQ(first->size(), QSize(220, 50));
    EXPECT_EQ(first->txt()->count(), 1);
    EXPECT_EQ(rowsOf(108), int(std::size(kActions)));
    EXPECT_TRUE(first->isVisible());
    EXPECT_DOUBLE_EQ(first->windowOpacity(), 1.0);
    EXPECT_TRUE(first->tmBoard.isActive());
    EXPECT_EQ(first->tmBoard.interval(), 3000);
    // Closing removes module 108's hot spots but keeps its entry in gModules, so the second board
    // loads nothing new yet gets all ten hot spots back.
    first->close();
    EXPECT_EQ(rowsOf(108), 0);
    delete first;

    frmBar* second = open();
    EXPECT_EQ(log.requests.size(), 1);
    EXPECT_EQ(gModules.size(), 1);
    EXPECT_EQ(second->txt()->count(), 1);
    EXPECT_EQ(rowsOf(108), int(std::size(kActions)));
}

TEST_F(BoardWindowTest, HotSpotActions)
{
    struct Case
    {
        int action;
        const char* outcome;
    };
    // Case 207 pages back from game 1 and wraps to game 10, and 208 pages forward to game 2.
    // "nothing" stands for an empty outcome.
    const Case cases[] = {
        {202, "hidden bHide"}, {204, "closed ended"}, {207, "game 10"}, {208, "game 2"},  {212, "preferences"},
        {215, "closed back"},  {203, "nothing"},      {205, "nothing"}, {213, "nothing"}, {214, "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The ticker, program end and preferences record are reset so that no case sees the one
        // before.
        ticker->setBar(true);
        ticker->hide();
        ticker->bHide = false;
        ends = 0;
        EndProgram::reset();
        preferences.clear();
        frmBar* board = open();
        board->tmBoard_Timer(); // game 1
        ASSERT_EQ(board->gameInfo().GameIndex(), 1);
        click(board, c.action);

        QStringList outcome;
        if (!board->isVisible()) {
            // A closed board has lost its hot spots while a hidden one keeps them; this is what
            // tells 204 apart from 202.
            outcome << (gHotSpots.isEmpty() ? "closed" : "hidden");
        }
        if (ticker->bHide) {
            outcome << "bHide";
        }
        if (ends == 1) {
            outcome << "ended";
        }
        // "back" means the ticker left bar mode and showed itself, as 215 is expected to do.
        if (!ticker->Bar() && ticker->isVisible()) {
            outcome << "back";
        }
        if (board->gameInfo().GameIndex() != 1) {
            outcome << QString("game %1").arg(board->gameInfo().GameIndex());
            // Paging through a hot spot marks the timer tag "Manual".
            EXPECT_EQ(board->gameInfo().TimerTag(), "Manual");
        }
        if (preferences == QStringList{"1 1"}) {
            outcome << "preferences";
        }
        EXPECT_EQ(outcome.join(" "), QString(c.outcome) == "nothing" ? "" : c.outcome);
        delete board;
        gHotSpots.clear();
        // Case 204 ends the program, which clears gDesktopForm; putting the ticker back lets the
        // later cases run.
        if (!gDesktopForm) {
            gDesktopForm = ticker.get();
        }
    }
}

TEST_F(BoardWindowTest, HideLeavesTheBoardReachableWhereThereIsNoTray)
{
    // The ticker is hidden while the board is open: without a tray to bring the board back, it
    // stays on the task bar, minimised.
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray);
        windows->tray = tray;
        ticker->setBar(true);
        ticker->hide();
        frmBar* board = open();
        // Both ways of hiding are tried for each tray setting; after each, Show must bring the
        // board back unminimised while the ticker stays hidden.
        for (const char* how : {"hot spot", "tray menu"}) {
            SCOPED_TRACE(how);
            ticker->bHide = false;
            if (QString(how) == "hot spot") {
                click(board, 202);
            } else {
                ticker->mnuHide->trigger();
            }
            // Hidden where the tray icon brings it back, else minimised where the task bar does.
            EXPECT_EQ(bool(board->windowState() & Qt::WindowMinimized), !tray);
            EXPECT_EQ(board->isVisible(), !tray);
            EXPECT_TRUE(ticker->bHide);
            ticker->mnuShow->trigger();
            EXPECT_TRUE(board->isVisible());
            EXPECT_FALSE(board->windowState() & Qt::WindowMinimized);
            EXPECT_FALSE(ticker->isVisible());
        }
        delete board;
        gHotSpots.clear();
    }
}

TEST_F(BoardWindowTest, BackPutsTheTickerWhereTheBoardWasDragged)
{
    frmBar* board = open();
    // The ticker is expected at the board's dragged position, (310, 205), with neither the program
    // ended nor the ticker closed.
    board->move(310, 205);
    click(board, 215);
    EXPECT_FALSE(ticker->Bar());
    EXPECT_TRUE(ticker->isVisible());
    EXPECT_EQ(ticker->pos(), QPoint(310, 205));
    EXPECT_FALSE(board->EndProgram);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(ticker->closes, 0);
}

TEST_F(BoardWindowTest, CloseEndsTheProgramOnceThroughTheTicker)
{
    frmBar* board = open();
    int fades = 0;
    // This pacer replaces the fixture's so the fade steps can be counted: the close runs one fade,
    // and the later close must add none.
    AnimateWindow::setPacer([&](int) {
        ++fades;
        QApplication::processEvents();
    });
    click(board, 204);
    const int fadeOut = fades;
    EXPECT_GT(fadeOut, 0);
    // The ticker's closing closed the board again: that second close did nothing.
    EXPECT_EQ(ticker->closes, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(board->EndProgram);
    EXPECT_TRUE(gDesktopForm.isNull());
    // A second close after the program ended must run no new fade and no second end.
    board->close();
    EXPECT_EQ(fades, fadeOut);
    EXPECT_EQ(ends, 1);
}

TEST_F(BoardWindowTest, TheWindowIsDraggedOnlyWhileTheButtonIsStillDown)
{
    frmBar* board = open();
    const auto dragging = [board] { return board->findChild<QObject*>("CaptionDrag") != nullptr; };

    // The page's fades let the button's release through before the drag would start.
    board->Form_MouseMove(inside(208));
    // A direct call with no button held in the window system neither pages nor starts a drag.
    board->Form_MouseDown(Qt::LeftButton);
    EXPECT_EQ(board->gameInfo().GameIndex(), 1);
    EXPECT_FALSE(dragging());

    // A real press over 208 pages to game 2, and CaptionDrag exists while the button stays down.
    QTest::mousePress(board->windowHandle(), Qt::LeftButton, {}, inside(208));
    EXPECT_EQ(board->gameInfo().GameIndex(), 2);
    EXPECT_TRUE(dragging());
    // Releases the button so that no later board starts with it held.
    QTest::mouseRelease(board->windowHandle(), Qt::LeftButton, {}, inside(208));
}

TEST_F(BoardWindowTest, NewRecordsUnderTheShownGame)
{
    frmBar* board = open();
    for (int i = 0; i < 9; ++i) {
        board->gameInfo().Page(GameInfo::NextGame);
    }
    ASSERT_EQ(board->gameInfo().GameIndex(), 9);
    // The board keeps index 9 although gBoard shrank to 5 games. The first tick after manual
    // paging is skipped, the next one wraps to game 1, and PreviousGame from 1 wraps to 5.
    gBoard.resize(5);
    board->Board();
    EXPECT_EQ(board->BoardGames.size(), 5);
    EXPECT_EQ(board->gameInfo().GameIndex(), 9);
    board->tmBoard_Timer(); // held by the page by hand
    EXPECT_EQ(board->gameInfo().GameIndex(), 9);
    board->tmBoard_Timer();
    EXPECT_EQ(board->gameInfo().GameIndex(), 1);
    board->gameInfo().Page(GameInfo::PreviousGame);
    EXPECT_EQ(board->gameInfo().GameIndex(), 5);
    // The label shows the board's own copy, not gBoard.
    gBoard.clear();
    board->gameInfo().Page(GameInfo::NextGame);
    EXPECT_EQ(board->gameInfo().GameIndex(), 1);
    EXPECT_TRUE(board->txt()->at(1)->Caption().endsWith(" - Football"));
}

TEST_F(BoardWindowTest, DeadWorkerDuringTheLoadGivesAnEmptyWindow)
{
    // A null rows text makes the worker answer with no document. The load must still end, and the
    // board must show with no labels, no hot spots and no game (index 0). Closing it shows the
    // ticker again.
    log.rows = QString();
    frmBar* board = open();
    EXPECT_EQ(log.requests.size(), 1);
    EXPECT_FALSE(board->ModuleBusy);
    EXPECT_TRUE(board->isVisible());
    EXPECT_EQ(board->txt()->count(), 0);
    EXPECT_TRUE(gHotSpots.isEmpty());
    board->tmBoard_Timer();
    EXPECT_EQ(board->gameInfo().GameIndex(), 0);
    board->close();
    EXPECT_TRUE(ticker->isVisible());
}

TEST_F(BoardWindowTest, AWindowDeletedWhileItsModuleLoadsEndsTheWaitAndTheNextWindowAsksAgain)
{
    // As a second click on the ticker's board tab deletes the first board window: the window goes
    // before the worker answers, so the answer reaches nobody.
    QPointer<frmBar> first = new frmBar(frmBar::Services{[this] {
        // Queued when the worker is made, so the deletion runs from the event loop while setModule
        // is still waiting for the answer.
        QTimer::singleShot(0, [] { delete gBarForm.data(); });
        return ModuleWorker::factory(log)();
    }});
    gBarForm = first.data();
    // A load that waited on would be stopped by the program's end.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { EndProgram::end(0); });
    watchdog.start(5000);
    first->setModule(108);
    watchdog.stop();
    // The window is gone and ends is still 0, so the wait stopped on its own, before the
    // watchdog's 5 s.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ends, 0);
    EndProgram::reset();

    frmBar* second = open();
    // The first load kept nothing, so the second window asks again.
    EXPECT_EQ(log.requests.size(), 2);
    EXPECT_EQ(second->size(), QSize(220, 50));
    EXPECT_EQ(rowsOf(108), int(std::size(kActions)));
}

// Answers at once, and deletes the window while the answer is still being read.
class AnswerAndDeleteWorker : public WebServiceWorker
{
public:
    // Logs only the arguments and answers with caption "Module", the caption DoneWebService acts
    // on.
    explicit AnswerAndDeleteWorker(ModuleWorker::Log& log) : m_log(log) {}
    void setForm(QObject* Form) override { m_form = Form; }
    void setCaption(const QString&) override {}
    void WebServiceConnect(const QString&, const QString&, const QString&, const QString& arguments) override
    {
        m_log.requests << arguments;
        QTimer::singleShot(0, [form = m_form, rows = m_log.rows] {
            // Queued inside the answer, so the window is deleted when the parse pumps events,
            // while DoneWebService is still reading the document.
            QTimer::singleShot(0, [form] { delete form.data(); });
            const XmlDocument doc = ModuleWorker::moduleResult(rows);
            // doc lives on this lambda's stack for the whole call.
            QVariantList args{QVariant::fromValue(&doc), QString("Module")};
            CallByName::call(form, "DoneWebService", args);
        });
    }

private:
    ModuleWorker::Log& m_log;
    QPointer<QObject> m_form;
};

TEST_F(BoardWindowTest, AWindowDeletedWhileItsAnswerIsReadKeepsTheAnswerForTheNext)
{
    // The parse pumps messages, as the program's does.
    Pump::setHook([] { QCoreApplication::processEvents(); });
    QPointer<frmBar> first = new frmBar(
        frmBar::Services{[this] { return std::unique_ptr<WebServiceWorker>(new AnswerAndDeleteWorker(log)); }});
    first->setModule(108);
    Pump::setHook({});
    EXPECT_TRUE(first.isNull());
    frmBar* second = open();
    // One request only: the parsed objects stayed in gModules after the window that asked was
    // gone, and the second board builds from them.
    EXPECT_EQ(log.requests.size(), 1);
    EXPECT_EQ(second->size(), QSize(220, 50));
    EXPECT_EQ(rowsOf(108), int(std::size(kActions)));
}

TEST_F(BoardWindowTest, OnlyItsOwnModuleCallbackActs)
{
    frmBar board;
    gModules = {ModuleEntry{108, {}}};
    // Poses as a board waiting on module entry 0, with no worker involved.
    board.ModuleIndex = 0;
    board.ModuleBusy = true;
    const XmlDocument doc = ModuleWorker::moduleResult(row(108, LabelComponent, 206));
    // Captions that differ in case, belong to another request or are empty must leave the wait and
    // the entry untouched.
    for (const char* tag : {"module", "Board", ""}) {
        QString caption = tag;
        board.DoneWebService(&doc, caption);
    }
    EXPECT_TRUE(board.ModuleBusy);
    EXPECT_TRUE(gModules[0].Objects.isEmpty());
    QString caption = "Module";
    board.DoneWebService(&doc, caption);
    EXPECT_FALSE(board.ModuleBusy);
    EXPECT_EQ(gModules[0].Objects.size(), 1);
}

TEST_F(BoardWindowTest, SoundButtonTogglesTheSettingNotTheTickersButton)
{
    frmBar* board = open();
    ImageControl* sound = board->picSound();
    // Tag "1" is sound on and "3" is off. Each click flips the tag, writes General/Sound, sets
    // gSoundOn and shows picture 4 for off or 2 for on.
    ASSERT_EQ(sound->Tag, "1");
    // The ticker's button is set to the same state and its picture kept, to show that the board's
    // click leaves it alone.
    ticker->picSound()->Tag = "1";
    const QImage tickerPicture = ticker->picSound()->picture().toImage();
    board->picSound_Click();
    EXPECT_EQ(sound->Tag, "3");
    EXPECT_FALSE(gSoundOn);
    EXPECT_EQ(ReadSetting("General", "Sound", 0), "3");
    EXPECT_EQ(sound->picture().toImage(), board->ilSound(4).toImage());
    board->picSound_Click();
    EXPECT_EQ(sound->Tag, "1");
    EXPECT_TRUE(gSoundOn);
    EXPECT_EQ(ReadSetting("General", "Sound", 0), "1");
    EXPECT_EQ(sound->picture().toImage(), board->ilSound(2).toImage());
    EXPECT_EQ(ticker->picSound()->picture().toImage(), tickerPicture);
}

// Presses through the window system, as the user's: the button flips the sound on the left
// button's release over it, once per double-click, and not after the pointer left it.
TEST_F(BoardWindowTest, TheSoundButtonFlipsOnTheReleaseOverIt)
{
    frmBar* board = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board));
    QWindow* window = board->windowHandle();
    ImageControl* sound = board->picSound();
    const QPoint on = sound->geometry().center();
    const QPoint off(205, 30);
    struct Case
    {
        const char* what;
        std::function<void()> press;
        bool flips;
    };
    const Case cases[] = {
        {"click", [&] { QTest::mouseClick(window, Qt::LeftButton, {}, on); }, true},
        {"dragged off before the release",
         [&] {
             QTest::mousePress(window, Qt::LeftButton, {}, on);
             QTest::mouseMove(window, off);
             QTest::mouseRelease(window, Qt::LeftButton, {}, off);
         },
         false},
        {"dragged off and back",
         [&] {
             QTest::mousePress(window, Qt::LeftButton, {}, on);
             QTest::mouseMove(window, off);
             QTest::mouseMove(window, on);
             QTest::mouseRelease(window, Qt::LeftButton, {}, on);
         },
         true},
        {"double-click", [&] { QTest::mouseDClick(window, Qt::LeftButton, {}, on); }, true},
        {"right click", [&] { QTest::mouseClick(window, Qt::RightButton, {}, on); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each press starts with the pointer over the button.
        QTest::mouseMove(window, on);
        const QString tag = sound->Tag;
        // Expectations come from the state before the press, so the cases chain: each flip changes
        // what the next case expects.
        const QString flipped = tag == "1" ? "3" : "1";
        const QString written = ReadSetting("General", "Sound", 0);
        const QImage picture = sound->picture().toImage();
        // The picture after a flip is 4 when turning the sound off and 2 when turning it on.
        const QImage flippedPicture = board->ilSound(tag == "1" ? 4 : 2).toImage();
        c.press();
        EXPECT_EQ(sound->Tag, c.flips ? flipped : tag);
        EXPECT_EQ(gSoundOn, (c.flips ? flipped : tag) == "1");
        EXPECT_EQ(ReadSetting("General", "Sound", 0), c.flips ? flipped : written);
        EXPECT_EQ(sound->picture().toImage(), c.flips ? flippedPicture : picture);
    }
    // Qt drops a move to where the pointer already is: the next board must see the pointer come.
    QTest::mouseMove(window, off);
}

TEST_F(BoardWindowTest, TheSoundButtonLightsUnderThePointerAndTheLabelTakesTheHoverBack)
{
    writePicture("hover.png", {10, 10}, Qt::yellow);
    // An extra hot spot at (0, 30) with a hover picture, so moving into it fills picOver.
    log.rows += row(108, HotSpotComponent, 0,
                    "<Image>hover.png</Image><Coordenates>0,30;10,30;10,40;0,40</Coordenates><X>0</X><Y>30</Y>"
                    "<Width>10</Width><Height>10</Height>");
    frmBar* board = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board));
    ImageControl* sound = board->picSound();
    ucFormattedLabel* label = board->txt()->at(1);
    ASSERT_TRUE(label);

    QTest::mouseMove(board->windowHandle(), sound->geometry().center());
    EXPECT_EQ(sound->picture().toImage(), board->ilSound(2).toImage());
    QTest::mouseMove(board->windowHandle(), QPoint(5, 35));
    ASSERT_EQ(board->picOver.count(), 1);
    // The sound button is lit by hand, so that the move to the label shows whether the button is
    // put back to picture 1 and the hover picture is removed.
    sound->setPicture(board->ilSound(2));
    QTest::mouseMove(board->windowHandle(), label->geometry().center());
    EXPECT_EQ(board->picOver.count(), 0);
    EXPECT_EQ(sound->picture().toImage(), board->ilSound(1).toImage());
}

} // namespace
