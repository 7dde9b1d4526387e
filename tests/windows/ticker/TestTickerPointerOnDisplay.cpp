// The ticker and board windows on a real X display under Openbox, built from the demo's layout with
// late module answers, and pressed with the X server's own pointer (xdotool): presses that follow
// each other across windows, and a logo dragged with any button.
#include "BrowserTestSupport.h"
#include "DemoRows.h"
#include "EndProgram.h"
#include "LabelFades.h"
#include "Layouts.h"
#include "ModuleWorker.h"
#include "PreferencesSeam.h"
#include "TickerWindows.h"
#include "WindowManager.h"
#include "WindowsFixture.h"
#include "XDisplay.h"
#include "frmBar.h"
#include "frmBrowser.h"
#include "frmDesktop.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ModuleWorker::row;

// On the demo's layout the board's Back lies over the ticker's Promotions tab.
const QPoint kBoardButton(720, 14), kBoardBack(190, 14), kLogo(40, 12);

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
    SkinnedForm* newBoard() override { return new frmBar(frmBar::Services{ModuleWorker::factory(m_log)}); }
    void setModule(SkinnedForm* window, int16_t value) override { m_own->setModule(window, value); }
    void Board(SkinnedForm* board) override { m_own->Board(board); }
    SkinnedForm* boardWindow() override { return m_own->boardWindow(); }
    void setBoardWindow(SkinnedForm* board) override { m_own->setBoardWindow(board); }
    void openPreferences(frmDesktop&) override {}
    void captionDrag(QWidget* window, Qt::MouseButton button) override { m_own->captionDrag(window, button); }
    bool trayAvailable() override { return true; }

    QList<QPointer<frmBrowser>> browsers;

private:
    ModuleWorker::Log& m_log;
    ViewLog& m_view;
    std::unique_ptr<TickerWindows> m_own = createDesktopWindows();
};

class TickerPointerOnDisplay : public WindowsFixture
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        ASSERT_TRUE(x.ok()) << "no X display";
        ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "scripts/setup installs xdotool";
        ASSERT_EQ(manager.name(), "") << "a window manager already runs on the display";
        ASSERT_NO_FATAL_FAILURE(manager.startOpenbox());
        DK_PATH = "http://svc";
        DK_WS = "http://ws";
        gServerDomain = "book.test";
        writeSettings("[General]\nSound=1\n");
        for (int module : Layouts::modules()) {
            for (const LayoutObject& o : Layouts::module(module)) {
                if (!o.image.isEmpty()) {
                    writePicture(o.image, {o.width, o.height}, o.component == SkinComponent ? Qt::darkBlue : Qt::red);
                }
            }
            modules.modules[module] = demoRows(module);
        }
        modules.delayMs = 150;
        tickerModule.rows = demoRows(Layouts::kTicker);
        gBoard.clear();
        for (int i = 1; i <= 5; ++i) {
            gBoard.append(CycleTestSupport::boardGame(i));
        }
        LabelFades::setStepPause([] {});
        EndProgram::setHandler([](int) { ADD_FAILURE() << "the program ended"; });
        PreferencesSeam::setOpener([](QWidget*, bool) {});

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
        ticker->move(100, 100);
        ticker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ticker.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticker->pos() == QPoint(100, 100); }, 30000));
    }

    void TearDown() override
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1);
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
        manager.stop();
        PreferencesSeam::setOpener({});
        EndProgram::setHandler({});
        EndProgram::reset();
        LabelFades::setStepPause({});
        gBoard.clear();
        WindowsFixture::TearDown();
    }

    // The X server's pointer to a spot of the screen; the program has seen it go there.
    static void pointerTo(QPoint at)
    {
        WindowManager::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        EXPECT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == at; }, 30000));
        QTest::qWait(50);
    }
    static void click() { WindowManager::xdotool({"click", "1"}); }

    // The windows on screen: "ticker", "board" and "browser <module>".
    QString onScreen() const
    {
        QStringList shown;
        if (ticker->isVisible()) {
            shown << "ticker";
        }
        if (gBarForm && gBarForm->isVisible()) {
            shown << "board";
        }
        for (const QPointer<frmBrowser>& browser : windows->browsers) {
            if (browser && browser->isVisible()) {
                shown << QString("browser %1").arg(browser->Module());
            }
        }
        return shown.join(", ");
    }

    XDisplay x;
    WindowManager manager{x};
    ModuleWorker::Log modules;
    ModuleWorker::Log tickerModule;
    ViewLog view;
    std::shared_ptr<LateWindows> windows;
    std::unique_ptr<frmDesktop> ticker;
};

// Board, then Back, then a click where the pointer stays: the ticker came back under the pointer
// on its Promotions tab, and the click opens it. With the double-click time a user may set, the
// click pairs with Back's however busy the machine, as a double-click of two windows, which the
// ticker must take as a press of its own.
TEST_F(TickerPointerOnDisplay, AClickSoonAfterBackActsOnTheTabUnderThePointer)
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(5000);
    pointerTo(ticker->mapToGlobal(kBoardButton));
    click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen() == "board" && gBarForm->windowOpacity() == 1.0; }, 20000))
        << onScreen().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gBarForm));
    const QPoint back = gBarForm->mapToGlobal(kBoardBack);
    pointerTo(back);
    click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen() == "ticker" && !gBarForm->isVisible(); }, 20000))
        << onScreen().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ticker.get()));
    ASSERT_EQ(QCursor::pos(), back) << "no move";
    QTest::qWait(200);

    click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == "ticker, browser 104"; }, 20000))
        << onScreen().toStdString();
    EXPECT_TRUE(ticker->picTab->isVisible()) << "the tab looks pressed";
}

// A press of any button on the logo drags the ticker: it follows the pointer while the button is
// held and stays where it is once the button is up.
TEST_F(TickerPointerOnDisplay, TheLogoDragsTheTickerWithAnyButton)
{
    ASSERT_GE(ticker->picImage()->count(), 1);
    ASSERT_TRUE(ticker->picImage()->at(1)->geometry().contains(kLogo));
    for (const int button : {3, 2, 1}) {
        SCOPED_TRACE(::testing::Message() << "button " << button);
        const QPoint start = ticker->pos();
        const QPoint at = ticker->mapToGlobal(kLogo);
        pointerTo(at);
        WindowManager::xdotool({"mousedown", QString::number(button)});
        QTest::qWait(100);
        for (const QPoint step : {QPoint(2, 1), QPoint(20, 10), QPoint(40, 30)}) {
            pointerTo(at + step);
        }
        WindowManager::xdotool({"mouseup", QString::number(button)});
        // A window manager's move starts where the first move is.
        const auto followed = [&] {
            const QPoint moved = ticker->pos() - start;
            return moved.x() >= 38 && moved.x() <= 40 && moved.y() >= 29 && moved.y() <= 30;
        };
        EXPECT_TRUE(QTest::qWaitFor(followed, 30000))
            << "moved by " << ticker->pos().x() - start.x() << "," << ticker->pos().y() - start.y();
        const QPoint end = ticker->pos();
        pointerTo(at + QPoint(-30, -20));
        pointerTo(at + QPoint(-60, -40));
        QTest::qWait(300);
        EXPECT_EQ(ticker->pos(), end) << "the release ended the drag";
        EXPECT_EQ(onScreen(), "ticker");
    }
}

} // namespace
