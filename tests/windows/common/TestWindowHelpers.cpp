#include "EndProgram.h"
#include "MsgBox.h"
#include "ProgressBar.h"
#include "Startup.h"
#include "TrayIcon.h"
#include "WaitLoop.h"
#include "WindowsFixture.h"
#include "frmDesktop.h"
#include "frmProgress.h"

#include <QCloseEvent>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

namespace {

TEST(WaitLoop, EndsWhenTheFlagClearsOrTheTimeOutPasses)
{
    BusyFlag busy;
    busy = true;
    QTimer::singleShot(10, [&] { busy = false; });
    EXPECT_TRUE(WaitLoop::waitUntil([&] { return !busy; }));

    busy = true;
    EXPECT_FALSE(WaitLoop::waitUntil([&] { return !busy; }, 20));
    EXPECT_EQ(WaitLoop::depth(), 0);
}

TEST(WaitLoop, AnOuterWaitEndsOnceTheInnerOneHasEnded)
{
    BusyFlag outer, inner;
    outer = inner = true;
    QList<QString> order;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(5, [&] { outer = false; });
        QTimer::singleShot(20, [&] { inner = false; });
        WaitLoop::waitUntil([&] { return !inner; });
        order << "inner";
    });
    WaitLoop::waitUntil([&] { return !outer; });
    order << "outer";
    EXPECT_EQ(order, (QList<QString>{"inner", "outer"}));
}

TEST(EndProgram, EndsEveryWaitFromInsideANestedOne)
{
    int exitCode = -1;
    EndProgram::setHandler([&](int code) { exitCode = code; });
    BusyFlag never;
    never = true;
    bool innerReturned = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(5, [] { EndProgram::end(3); });
        innerReturned = !WaitLoop::waitUntil([&] { return !never; });
    });
    EXPECT_FALSE(WaitLoop::waitUntil([&] { return !never; }));
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(exitCode, 3);
    EXPECT_TRUE(EndProgram::isEnding());
    EndProgram::reset();
    EndProgram::setHandler({});
}

class ProgressTest : public WindowsFixture
{};

TEST_F(ProgressTest, SettingTheCaptionShowsTheWindowCentred)
{
    frmProgress progress;
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.action(), "Checking for new version...");
    progress.setAction("Performing settings check...");
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.geometry().center(), QRect(0, 0, 1920, 1080).center());
    EXPECT_EQ(progress.action(), "Performing settings check...");
}

TEST_F(ProgressTest, OnlyTheCallerClosesTheWindow)
{
    // A download holds the bar while it runs: the window manager's close must not free it.
    QPointer<frmProgress> progress = new frmProgress;
    progress->setAction("Performing settings check...");
    QCloseEvent fromWindowManager;
    QSpontaneKeyEvent::setSpontaneous(&fromWindowManager);
    static_cast<QObject*>(progress.data())->event(&fromWindowManager);
    EXPECT_FALSE(fromWindowManager.isAccepted());

    progress->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(progress.isNull());
}

TEST_F(ProgressTest, TheBarTakesMinMaxAndValueByName)
{
    frmProgress progress;
    ProgressBar& bar = *progress.pb;
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.value(), bar.minimum());

    // From the worker: properties by name.
    bar.setProperty("Min", 0);
    bar.setProperty("Max", 4000);
    bar.setProperty("Value", 1000);
    EXPECT_EQ(bar.value(), bar.minimum() + (bar.maximum() - bar.minimum()) / 4);
    bar.setProperty("Value", 4000);
    EXPECT_EQ(bar.value(), bar.maximum());
    bar.setProperty("Value", 9000);
    EXPECT_EQ(bar.value(), bar.maximum());

    // In this process: the download's progress target.
    ProgressTarget& target = bar;
    target.setMember("Max", 3e9f); // beyond 32 bits
    target.setMember("Value", 1.5e9f);
    target.setMember("Colour", 7);
    EXPECT_EQ(bar.value(), bar.minimum() + (bar.maximum() - bar.minimum()) / 2);
    target.setMember("Max", 0);
    EXPECT_EQ(bar.value(), bar.minimum());
}

TEST(TrayIcon, ActivationsBecomeMouseMessages)
{
    struct Case
    {
        TrayIcon::Host host;
        QSystemTrayIcon::ActivationReason reason;
        int message;
    };
    const Case cases[] = {
        {TrayIcon::Host::SendsDoubleClicks, QSystemTrayIcon::Trigger, 514},
        {TrayIcon::Host::SingleActivationsOnly, QSystemTrayIcon::Trigger, 515},
        {TrayIcon::Host::SendsDoubleClicks, QSystemTrayIcon::DoubleClick, 515},
        {TrayIcon::Host::SendsDoubleClicks, QSystemTrayIcon::Context, 517},
        {TrayIcon::Host::SingleActivationsOnly, QSystemTrayIcon::MiddleClick, 520},
    };
    for (const Case& c : cases) {
        TrayIcon tray(c.host);
        QSignalSpy spy(&tray, &TrayIcon::TrayMouseEvent);
        tray.activate(c.reason);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.message) << int(c.reason);
    }
    TrayIcon tray(TrayIcon::Host::SendsDoubleClicks);
    QSignalSpy spy(&tray, &TrayIcon::TrayMouseEvent);
    tray.activate(QSystemTrayIcon::Unknown);
    EXPECT_EQ(spy.count(), 0);
}

class StartupTest : public WindowsFixture
{};

TEST_F(StartupTest, NoServerShowsTheMessageAndEndsTheProgram)
{
    QList<MsgBox::Request> boxes;
    MsgBox::setHandler([&](const MsgBox::Request& r) {
        boxes << r;
        return MsgBox::Ok;
    });
    int ended = -1;
    EndProgram::setHandler([&](int code) { ended = code; });
    writeSettings("[DESKTOP]\n2URL=http://127.0.0.1:1\n");

    EXPECT_FALSE(Startup::Main(folder.path()));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Server cannot be contacted");
    EXPECT_EQ(boxes[0].title, "Oddmark");
    EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Critical);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(gDesktopForm.isNull());

    EndProgram::reset();
    EndProgram::setHandler({});
    MsgBox::setHandler({});
}

} // namespace
