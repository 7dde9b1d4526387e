// The real ticker, board, browser and preferences windows under a window manager (openbox) on an X
// display, with what the X server holds checked: however the ticker, or the board window standing
// in its place, is minimised (a task bar's minimise request, a window it owns minimised, the tray
// menu's Hide), it counts as hidden, the windows it owns go with it and Show brings back exactly
// those; the browser window stays above the ticker when the ticker is brought forward; Hide and
// Show while the board window's module comes late act on the ticker standing on screen.
#include "BrowserTestSupport.h"
#include "ModuleWorker.h"
#include "PreferencesSeam.h"
#include "PreferencesTicker.h"
#include "TickerClicks.h"
#include "TickerWindows.h"
#include "TrayMenu.h"
#include "WaitLoop.h"
#include "WindowManager.h"
#include "WindowsFixture.h"
#include "XDisplay.h"
#include "frmBar.h"
#include "frmBrowser.h"
#include "frmDesktop.h"
#include "frmPreferences.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}
QT_END_NAMESPACE

namespace {

using ModuleWorker::row;
using ModuleWorker::square;

constexpr int kWaitMs = 20000;

// The ticker: the tab of module 104, the board button and preferences along its top.
const QPoint kTab104(5, 5), kBoardButton(55, 5), kPreferences(70, 5);
// The board: preferences (212) and back (215).
const QPoint kBoardPreferences(25, 5);
const QPoint kTickerAt(100, 50);

QString tickerRows()
{
    return row(100, HotSpotComponent, 205, "<URL>104</URL>" + square(0, 0, 20)) +
           row(100, HotSpotComponent, 214, square(50)) + row(100, HotSpotComponent, 212, square(65));
}

QString boardRows()
{
    return row(108, SkinComponent, 0, "<Image>board.png</Image>") + row(108, HotSpotComponent, 212, square(20)) +
           row(108, HotSpotComponent, 215, square(40));
}

// The service's module answers, from the event loop; those of the modules held wait for release().
struct Modules
{
    QMap<int, QString> rows;
    QSet<int> held;
    QList<std::function<void()>> waiting;
    int unanswered = 0;
    // Runs from the event loop once a held request waits: what the user does meanwhile.
    std::function<void()> meanwhile;

    void release()
    {
        for (const std::function<void()>& answer : std::exchange(waiting, {})) {
            answer();
        }
    }
};

class Worker : public WebServiceWorker
{
public:
    explicit Worker(Modules& modules) : m_modules(modules) {}
    void setForm(QObject* Form) override { m_form = Form; }
    void setCaption(const QString& Caption) override { m_caption = Caption; }
    void WebServiceConnect(const QString&, const QString&, const QString&, const QString& arguments) override
    {
        const int module = arguments.section(u'~', 1).toInt();
        ++m_modules.unanswered;
        const auto answer = [&modules = m_modules, form = m_form, caption = m_caption,
                             rows = m_modules.rows.value(module)] {
            --modules.unanswered;
            if (!form) {
                return;
            }
            const XmlDocument doc = ModuleWorker::moduleResult(rows);
            QVariantList args{QVariant::fromValue(&doc), caption};
            CallByName::call(form, "DoneWebService", args);
        };
        if (m_modules.held.contains(module)) {
            m_modules.waiting << answer;
            if (m_modules.meanwhile) {
                QTimer::singleShot(0, std::exchange(m_modules.meanwhile, {}));
            }
        } else {
            QTimer::singleShot(0, answer);
        }
    }

private:
    Modules& m_modules;
    QPointer<QObject> m_form;
    QString m_caption;
};

std::function<std::unique_ptr<WebServiceWorker>()> workers(Modules& modules)
{
    return [&modules] { return std::unique_ptr<WebServiceWorker>(std::make_unique<Worker>(modules)); };
}

class IdleTicker : public PreferencesTicker
{
public:
    void ShowHideLogo(const QString&, bool) override {}
    void SetMarqueeSpeed(int, int) override {}
};

// The program's windows: the real board and browser windows (the browser with a recording view),
// the real preferences dialog; a tray or none, as the case has it.
class Windows : public TickerWindows
{
public:
    Windows(Modules& modules, ViewLog& view, frmPreferences::Services preferences)
        : m_modules(modules), m_view(view), m_preferences(std::move(preferences))
    {}

    SkinnedForm* newBrowser(frmDesktop& owner) override
    {
        return new frmBrowser(frmBrowser::Services{workers(m_modules),
                                                   [this](QWidget* parent) {
                                                       return std::make_unique<RecordingBrowser>(parent, m_view);
                                                   }},
                              &owner);
    }
    SkinnedForm* newBoard() override { return new frmBar(frmBar::Services{workers(m_modules)}); }
    void setModule(SkinnedForm* window, int16_t value) override { m_own->setModule(window, value); }
    void Board(SkinnedForm* board) override { m_own->Board(board); }
    SkinnedForm* boardWindow() override { return m_own->boardWindow(); }
    void setBoardWindow(SkinnedForm* board) override { m_own->setBoardWindow(board); }
    void openPreferences(frmDesktop& owner) override { dialogs << frmPreferences::showModeless(&owner, m_preferences); }
    // The window manager's drag would hold the pointer.
    void captionDrag(QWidget*, Qt::MouseButton) override {}
    bool trayAvailable() override { return tray; }

    bool tray = true;
    QList<QPointer<frmPreferences>> dialogs;

private:
    Modules& m_modules;
    ViewLog& m_view;
    frmPreferences::Services m_preferences;
    std::unique_ptr<TickerWindows> m_own = createDesktopWindows();
};

// Public: the cases of a table reach it through lambdas.
class TickerUnderWindowManager : public WindowsFixture
{
public:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        ASSERT_TRUE(x.ok()) << "no X display";
        ASSERT_EQ(manager.name(), "") << "a window manager already runs on the display";
        ASSERT_NO_FATAL_FAILURE(manager.startOpenbox());
        DK_PATH = "http://svc";
        DK_WS = "http://ws";
        writePicture("board.png", {220, 50}, Qt::darkBlue);
        writePicture("browser.png", {200, 100}, Qt::darkGreen);
        modules.rows = {
            {100, tickerRows()}, {104, browserRows(104, "http://book.test/promotions")}, {108, boardRows()}};
        preferences.ticker = &idle;
        preferences.updateCustomer = [](const QString&, const QString&, const QString&, const QString&) {
            return true;
        };
        PreferencesSeam::setOpener([this](QWidget* owner, bool modal) {
            if (modal) {
                QTimer::singleShot(0, [this] {
                    if (duringModalDialog) {
                        duringModalDialog();
                    }
                });
                frmPreferences::showModal(owner, preferences);
            } else {
                windows->dialogs << frmPreferences::showModeless(owner, preferences);
            }
        });
        windows = std::make_shared<Windows>(modules, view, preferences);
    }

    // The ticker on screen, built from its served objects.
    void startTicker(bool tray)
    {
        windows->tray = tray;
        frmDesktop::Services services;
        services.createWorker = workers(modules);
        services.downloadPackage = [](const QString&, const QString&, ProgressTarget*) {};
        services.windows = windows;
        ticker = std::make_unique<frmDesktop>(services);
        gDesktopForm = ticker.get();
        ticker->setModule(100);
        ticker->tmBoard.stop();
        ticker->tmMessages.stop();
        ticker->setGeometry(QRect(kTickerAt, QSize(240, 40)));
        ticker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ticker.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return onScreen() == "ticker"; }, kWaitMs)) << onScreen().toStdString();
    }

    void TearDown() override
    {
        duringModalDialog = {};
        ticker.reset();
        gDesktopForm = nullptr;
        QList<QPointer<QWidget>> left;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            left << w;
        }
        for (const QPointer<QWidget>& w : left) {
            delete w.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PreferencesSeam::setOpener({});
        manager.stop();
        WindowsFixture::TearDown();
    }

    // A press and release through the window system, as the user clicks a hot spot. A press that
    // waits (a module load) returns when its handler has.
    static void press(QWidget* window, QPoint at)
    {
        const QPointer<QWindow> handle = window->windowHandle();
        QTest::mouseMove(handle, QPoint(window->width() - 1, window->height() - 1));
        QTest::mouseMove(handle, at);
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        if (handle) {
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        }
    }

    void openBrowser()
    {
        press(ticker.get(), kTab104);
        ASSERT_TRUE(QTest::qWaitFor([this] { return onScreen() == "ticker, browser"; }, kWaitMs))
            << onScreen().toStdString();
    }

    // The windows the X server shows (mapped, with every ancestor: a window manager's frame too).
    bool viewable(QWidget* window) const
    {
        if (!window || !window->internalWinId()) {
            return false;
        }
        xcb_connection_t* c = x.connection();
        const auto id = xcb_window_t(window->internalWinId());
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    }
    QString onScreen() const
    {
        QStringList shown;
        if (viewable(ticker.get())) {
            shown << "ticker";
        }
        if (viewable(gBarForm)) {
            shown << "board";
        }
        if (ticker && viewable(ticker->BrowserForm)) {
            shown << "browser";
        }
        for (QWidget* dialog : ticker ? ticker->findChildren<frmPreferences*>() : QList<frmPreferences*>()) {
            shown << (viewable(dialog) ? "dialog" : "");
        }
        for (QWidget* dialog : gBarForm ? gBarForm->findChildren<frmPreferences*>() : QList<frmPreferences*>()) {
            shown << (viewable(dialog) ? "modal dialog" : "");
        }
        shown.removeAll(QString());
        return shown.join(", ");
    }
    // The tray menu as it pops up, and the flag it reads.
    QString menu() const
    {
        ticker->oNotifex_TrayMouseEvent(0);
        QStringList items;
        for (QAction* item : {ticker->mnuHide, ticker->mnuShow}) {
            if (item->isVisible()) {
                items << item->text();
            }
        }
        return items.join(", ") + QString(", bHide %1").arg(ticker->bHide);
    }
    // The window's state as the window manager wrote it (ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic).
    quint32 wmState(QWidget* window) const
    {
        const QList<quint32> state = x.values(xcb_window_t(window->winId()), "WM_STATE");
        return state.isEmpty() ? 0 : state.first();
    }
    // Where the window's top-left corner stands on the screen.
    QPoint onScreenAt(QWidget* window) const
    {
        xcb_connection_t* c = x.connection();
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), root(), 0, 0), nullptr);
        const QPoint point = at ? QPoint(at->dst_x, at->dst_y) : QPoint(-1, -1);
        std::free(at);
        return point;
    }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(x.connection())).data->root; }
    void toRoot(xcb_window_t window, const char* type, std::array<quint32, 5> data) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x.atom(type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(x.connection(), 0, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        x.sync();
    }
    // What a task bar sends to minimise a window (xdotool windowminimize, tint2 on the active
    // window's task), and what openbox's minimise button and window menu do: WM_CHANGE_STATE Iconic.
    // Openbox now and then drops a request that comes while it is still busy with the window: like
    // a user's second click, the request goes again while the window manager holds the window normal.
    void minimise(QWidget* window) const
    {
        const QPointer<QWidget> target = window;
        for (int attempt = 0; attempt < 5 && target; ++attempt) {
            toRoot(xcb_window_t(target->winId()), "WM_CHANGE_STATE", {3});
            if (QTest::qWaitFor([&] { return !target || wmState(target) != 1; }, 3000)) {
                return;
            }
        }
    }
    // What a task bar sends when its task is clicked: activate the window (from a pager).
    void activate(QWidget* window) const { toRoot(xcb_window_t(window->winId()), "_NET_ACTIVE_WINDOW", {2}); }

    // The window the window manager holds active.
    xcb_window_t activeWindow() const
    {
        const QList<quint32> active = x.values(root(), "_NET_ACTIVE_WINDOW");
        return active.isEmpty() ? 0 : active.first();
    }

    // The root's children, bottom to top, and the one holding a window (its frame).
    QList<xcb_window_t> stacking() const
    {
        QList<xcb_window_t> order;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(x.connection(), xcb_query_tree(x.connection(), root()), nullptr);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            order = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree));
        }
        std::free(tree);
        return order;
    }
    xcb_window_t frameOf(xcb_window_t window) const
    {
        for (;;) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(x.connection(), xcb_query_tree(x.connection(), window), nullptr);
            const xcb_window_t parent = tree ? tree->parent : 0;
            std::free(tree);
            if (!parent || parent == root()) {
                return window;
            }
            window = parent;
        }
    }
    int level(xcb_window_t window) const { return int(stacking().indexOf(frameOf(window))); }
    int level(QWidget* window) const { return level(xcb_window_t(window->winId())); }

    XDisplay x;
    WindowManager manager{x};
    Modules modules;
    ViewLog view;
    IdleTicker idle;
    frmPreferences::Services preferences;
    std::shared_ptr<Windows> windows;
    std::unique_ptr<frmDesktop> ticker;
    std::function<void()> duringModalDialog;
};

#define EXPECT_ON_SCREEN(expected)                                                                                     \
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == (expected); }, kWaitMs))                                    \
        << "on screen: " << onScreen().toStdString()

// The ticker with its browser window and a preferences dialog, minimised in each way a window
// manager or a task bar does, or through the tray menu: all of it goes, the menu offers Show, and
// Show (with a tray) or the task bar (without one) brings back exactly what went. Without a tray
// the ticker stays minimised with its task.
TEST_F(TickerUnderWindowManager, AnyMinimiseOfTheTickerHidesItWithWhatItOwnsUntilShow)
{
    using Window = std::function<QWidget*(TickerUnderWindowManager&)>;
    const Window tickerWindow = [](TickerUnderWindowManager& t) -> QWidget* { return t.ticker.get(); };
    const Window dialog = [](TickerUnderWindowManager& t) -> QWidget* { return t.windows->dialogs.value(0); };
    const Window browser = [](TickerUnderWindowManager& t) -> QWidget* { return t.ticker->BrowserForm; };
    struct Case
    {
        const char* what;
        Window minimised; // null: the tray menu's Hide
        bool tray;
    };
    const Case cases[] = {
        {"a task bar's minimise of the ticker", tickerWindow, true},
        {"the preferences dialog's minimise", dialog, true},
        {"the browser window's minimise", browser, true},
        {"the tray menu's Hide", nullptr, true},
        {"a task bar's minimise of the ticker, no tray", tickerWindow, false},
        {"the preferences dialog's minimise, no tray", dialog, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(startTicker(c.tray));
        ASSERT_NO_FATAL_FAILURE(openBrowser());
        press(ticker.get(), kPreferences);
        ASSERT_TRUE(QTest::qWaitFor([this] { return onScreen() == "ticker, browser, dialog"; }, kWaitMs))
            << onScreen().toStdString();
        const QPointer<frmPreferences> openDialog = windows->dialogs.value(0);
        // As a user finds it: the window manager has made the new dialog the active window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == xcb_window_t(openDialog->winId()); }, kWaitMs));

        if (c.minimised) {
            minimise(c.minimised(*this));
        } else {
            ticker->mnuHide->trigger();
        }
        EXPECT_ON_SCREEN("");
        // Nothing comes back by itself.
        QTest::qWait(500);
        EXPECT_EQ(onScreen(), "");
        EXPECT_EQ(menu(), "Show, bHide 1");
        // With a tray the ticker leaves the task bar; without one it stays there, minimised.
        EXPECT_EQ(wmState(ticker.get()), c.tray ? 0u : 3u);
        EXPECT_EQ(ticker->isVisible(), !c.tray);

        if (c.tray) {
            ticker->mnuShow->trigger();
        } else {
            activate(ticker.get());
        }
        EXPECT_ON_SCREEN("ticker, browser, dialog");
        EXPECT_EQ(menu(), "Hide, bHide 0");
        EXPECT_EQ(windows->dialogs.value(0), openDialog);
        EXPECT_TRUE(ticker->Browser());
        EXPECT_EQ(onScreenAt(ticker->BrowserForm), frmBrowser::placeUnder(ticker.get()));
    }
}

// Another program's window raised over the ticker and its browser window; the ticker brought
// forward as a task bar does: its browser window comes forward with it, above it.
TEST_F(TickerUnderWindowManager, TheBrowserWindowComesForwardWithTheTicker)
{
    ASSERT_NO_FATAL_FAILURE(startTicker(true));
    ASSERT_NO_FATAL_FAILURE(openBrowser());
    xcb_connection_t* c = x.connection();
    const xcb_window_t other = xcb_generate_id(c);
    const QSize screen = x.screenSize();
    const quint32 white = xcb_setup_roots_iterator(xcb_get_setup(c)).data->white_pixel;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, root(), 0, 0, uint16_t(screen.width()), uint16_t(screen.height()),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &white);
    xcb_map_window(c, other);
    x.sync();
    const auto destroy = qScopeGuard([&] {
        xcb_destroy_window(c, other);
        x.sync();
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return level(other) > level(ticker.get()) && level(other) > level(ticker->BrowserForm) &&
                   frameOf(other) != other;
        },
        kWaitMs))
        << "the other window stands over both";

    activate(ticker.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return level(ticker.get()) > level(other); }, kWaitMs))
        << "the ticker came forward";
    EXPECT_GT(level(ticker->BrowserForm), level(other));
    EXPECT_GT(level(ticker->BrowserForm), level(ticker.get()));
    EXPECT_EQ(onScreen(), "ticker, browser");
}

// The board window's modal preferences dialog, there while the tray menu's Hide comes: the board
// and the dialog go, the dialog still waiting for its answer; Show brings both back.
TEST_F(TickerUnderWindowManager, TheBoardsModalDialogGoesAndComesBackWithTheBoard)
{
    struct Case
    {
        const char* what;
        std::function<void(TickerUnderWindowManager&, QWidget* dialog)> hide;
    };
    const Case cases[] = {
        {"the tray menu's Hide", [](TickerUnderWindowManager& t, QWidget*) { t.ticker->mnuHide->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(startTicker(true));
        press(ticker.get(), kBoardButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return onScreen() == "board"; }, kWaitMs)) << onScreen().toStdString();

        bool checked = false;
        duringModalDialog = [&] {
            const QPointer<frmPreferences> dialog = gBarForm->findChild<frmPreferences*>();
            ASSERT_TRUE(dialog);
            const auto answer = qScopeGuard([&] {
                if (dialog) {
                    dialog->reject();
                }
            });
            EXPECT_ON_SCREEN("board, modal dialog");
            ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == xcb_window_t(dialog->winId()); }, kWaitMs));
            c.hide(*this, dialog);
            EXPECT_ON_SCREEN("");
            QTest::qWait(500);
            EXPECT_EQ(onScreen(), "");
            EXPECT_EQ(menu(), "Show, bHide 1");
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->isVisible()) << "the dialog's wait goes on";

            ticker->mnuShow->trigger();
            EXPECT_ON_SCREEN("board, modal dialog");
            EXPECT_EQ(menu(), "Hide, bHide 0");
            checked = true;
        };
        press(gBarForm, kBoardPreferences);
        EXPECT_TRUE(checked);
        EXPECT_ON_SCREEN("board");
    }
}

// The board window's module comes late. Hide meanwhile takes away the ticker, which stands on
// screen until the board is built; Show meanwhile brings back the ticker and no unbuilt window;
// once the module has come the board stands at the ticker's place, or, hidden, after Show.
TEST_F(TickerUnderWindowManager, HideAndShowWhileTheBoardLoadsActOnTheTicker)
{
    for (const bool showDuringTheLoad : {true, false}) {
        SCOPED_TRACE(showDuringTheLoad ? "Hide and Show during the load" : "Hide during the load");
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(startTicker(true));
        modules.held = {108};
        bool loading = false;
        modules.meanwhile = [&] {
            loading = gBarForm && !gBarForm->moduleLoaded();
            ticker->mnuHide->trigger();
            EXPECT_ON_SCREEN("");
            EXPECT_EQ(menu(), "Show, bHide 1");
            if (showDuringTheLoad) {
                ticker->mnuShow->trigger();
                EXPECT_ON_SCREEN("ticker");
                QTest::qWait(300);
                EXPECT_EQ(onScreen(), "ticker") << "no unbuilt board";
                EXPECT_EQ(menu(), "Hide, bHide 0");
            }
            modules.release();
        };
        press(ticker.get(), kBoardButton);
        EXPECT_TRUE(loading) << "the menu was used while the board loaded";
        EXPECT_TRUE(QTest::qWaitFor([this] { return modules.unanswered == 0 && WaitLoop::depth() == 0; }, kWaitMs));
        if (!showDuringTheLoad) {
            QTest::qWait(300);
            EXPECT_EQ(onScreen(), "");
            EXPECT_EQ(menu(), "Show, bHide 1");
            ticker->mnuShow->trigger();
        }
        EXPECT_ON_SCREEN("board");
        EXPECT_EQ(menu(), "Hide, bHide 0");
        ASSERT_TRUE(gBarForm);
        EXPECT_EQ(onScreenAt(gBarForm), kTickerAt);
    }
}

} // namespace
