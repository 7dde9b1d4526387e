/*
 * Google Test cases for the desktop program's Qt side: waits that pump events until a condition
 * holds, the ending path that unwinds them, the progress window and its bar, tray activations and
 * balloon text, and start-up. Timers queued with QTimer::singleShot act as the outside world while
 * a wait pumps, so each test's order of events follows from the timer delays. StartupTest's
 * tear-down deletes the global desktop form and clears the end, cleanup and message-box handlers a
 * test installs. StartupWorker answers every web-service request through the event loop and
 * records what was on screen when the updater download began.
 */
#include "EndProgram.h"
#include "MsgBox.h"
#include "ProgressBar.h"
#include "RegistryStore.h"
#include "Startup.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "TrayIcon.h"
#include "WaitLoop.h"
#include "WebServiceWorker.h"
#include "WindowsFixture.h"
#include "frmDesktop.h"
#include "frmProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

namespace {

TEST(WaitLoop, EndsWhenTheFlagClearsOrTheTimeOutPasses)
{
    BusyFlag busy;
    busy = true;
    // The timer fires after 10 ms while waitUntil pumps events, so the first wait sees the flag
    // clear and returns true; the second wait has nothing to clear it and returns false once its
    // 20 ms limit passes.
    QTimer::singleShot(10, [&] { busy = false; });
    EXPECT_TRUE(WaitLoop::waitUntil([&] { return !busy; }));

    busy = true;
    EXPECT_FALSE(WaitLoop::waitUntil([&] { return !busy; }, 20));
    // Every wait must have unwound its nesting count, whether it ended on its condition or on its
    // time-out.
    EXPECT_EQ(WaitLoop::depth(), 0);
}

TEST(WaitLoop, AnOuterWaitEndsOnceTheInnerOneHasEnded)
{
    BusyFlag outer, inner;
    outer = inner = true;
    QList<QString> order;
    // Runs inside the outer wait's pumping and starts a nested wait. The outer flag clears at 5 ms
    // but the inner one only at 20 ms, so the outer wait can return only after the inner one,
    // giving the order inner, outer.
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
    // The handler records the exit code instead of ending the test process.
    EndProgram::setHandler([&](int code) { exitCode = code; });
    BusyFlag never;
    never = true;
    bool innerReturned = false;
    QTimer::singleShot(0, [&] {
        // Ending at 5 ms from inside the nested wait must make both waits return false, although
        // the flag they wait on is never cleared.
        QTimer::singleShot(5, [] { EndProgram::end(3); });
        innerReturned = !WaitLoop::waitUntil([&] { return !never; });
    });
    EXPECT_FALSE(WaitLoop::waitUntil([&] { return !never; }));
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(exitCode, 3);
    EXPECT_TRUE(EndProgram::isEnding());
    // Clears the ending state and the handler so later tests can wait again.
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
    // QRect(0, 0, 1920, 1080).center() is (959, 539), because the right edge is 1919 and (0 +
    // 1919) / 2 rounds down.
    EXPECT_EQ(progress.geometry().center(), QRect(0, 0, 1920, 1080).center());
    EXPECT_EQ(progress.action(), "Performing settings check...");
}

TEST_F(ProgressTest, OnlyTheCallerClosesTheWindow)
{
    // A download holds the bar while it runs: the window manager's close must not free it.
    QPointer<frmProgress> progress = new frmProgress;
    progress->setAction("Performing settings check...");
    QCloseEvent fromWindowManager;
    // Marked spontaneous so it looks like a close from the window system, and sent straight to
    // event() so the window's own handling decides; that handling must refuse it.
    QSpontaneKeyEvent::setSpontaneous(&fromWindowManager);
    static_cast<QObject*>(progress.data())->event(&fromWindowManager);
    EXPECT_FALSE(fromWindowManager.isAccepted());

    // A close from code is accepted and the window is deleted later; flushing deferred deletes
    // then nulls the QPointer.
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
    // Value 1000 of the range 0..4000 is a quarter, so the widget sits a quarter of the way
    // between its own minimum and maximum, whatever its internal range is.
    EXPECT_EQ(bar.value(), bar.minimum() + (bar.maximum() - bar.minimum()) / 4);
    bar.setProperty("Value", 4000);
    EXPECT_EQ(bar.value(), bar.maximum());
    // Values past Max are clamped: 9000 shows as the maximum.
    bar.setProperty("Value", 9000);
    EXPECT_EQ(bar.value(), bar.maximum());

    // In this process: the download's progress target.
    ProgressTarget& target = bar;
    // A Max of 3e9 does not fit a 32-bit int; with Value at 1.5e9 the bar must still show half
    // way, and the extra Colour member must not disturb it.
    target.setMember("Max", 3e9f); // beyond 32 bits
    target.setMember("Value", 1.5e9f);
    target.setMember("Colour", 7);
    EXPECT_EQ(bar.value(), bar.minimum() + (bar.maximum() - bar.minimum()) / 2);
    // A zero Max leaves no range, so the bar falls back to its minimum.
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
    // Each case pairs a host kind and an activation reason with the integer that the
    // TrayMouseEvent signal must carry; a plain Trigger maps to different values depending on
    // whether the host sends double-clicks.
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
        // The reason is streamed into the failure message to name the failing case.
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.message) << int(c.reason);
    }
    TrayIcon tray(TrayIcon::Host::SendsDoubleClicks);
    QSignalSpy spy(&tray, &TrayIcon::TrayMouseEvent);
    // An Unknown activation emits nothing.
    tray.activate(QSystemTrayIcon::Unknown);
    EXPECT_EQ(spy.count(), 0);
}

TEST(TrayIcon, ServedBalloonTextIsShownAsItStands)
{
    // A notification server that reads mark-up would make this bold, or drop it as a bad tag.
    const QString served = "<b>Bets</b> & <a href=\"x\">more</a>";
    // For a reader that parses mark-up, the served text comes back HTML-escaped so it shows
    // literally; for a plain-text reader it comes back unchanged.
    TrayIcon markUp(TrayIcon::Host::SendsDoubleClicks, nullptr, TrayIcon::BalloonReader::MarkUp);
    EXPECT_EQ(markUp.balloonText(served), "&lt;b&gt;Bets&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;more&lt;/a&gt;");
    TrayIcon plain(TrayIcon::Host::SendsDoubleClicks, nullptr, TrayIcon::BalloonReader::PlainText);
    EXPECT_EQ(plain.balloonText(served), served);
}

class StartupTest : public WindowsFixture
{
protected:
    void TearDown() override
    {
        // Deleting through the QPointer's data does nothing when no form was made or it is already
        // gone.
        delete gDesktopForm.data();
        EndProgram::setCleanup({});
        EndProgram::reset();
        EndProgram::setHandler({});
        MsgBox::setHandler({});
        WindowsFixture::TearDown();
    }
};

// Answers every request from the event loop: SOAP calls with no document, downloads as failed. What
// the screen showed when the updater download was asked for is kept.
class StartupWorker : public WebServiceWorker
{
public:
    // Filled in by the worker while start-up runs, and read by the test afterwards.
    struct Log
    {
        QStringList methods;
        QString downloadUrl, downloadTarget, progressCaption;
        bool desktopShown = false, progressHasBar = false;
    };
    explicit StartupWorker(Log& log) : m_log(log) {}

    void setForm(QObject* Form) override { m_form = qobject_cast<frmDesktop*>(Form); }
    void setCaption(const QString& Caption) override { m_caption = Caption; }
    void WebServiceConnect(const QString&, const QString&, const QString& method, const QString&) override
    {
        m_log.methods << method;
        // The answer is posted to the event loop rather than given at once. It captures a QPointer
        // copy of the form, so a form deleted meanwhile is skipped; DoneWebService receives no
        // document.
        QTimer::singleShot(0, [form = m_form, caption = m_caption]() mutable {
            if (form) {
                form->DoneWebService(nullptr, caption);
            }
        });
    }
    void Download(const QString& url, const QString& target, QObject* progress, bool) override
    {
        m_log.downloadUrl = url;
        m_log.downloadTarget = target;
        // A new file, as a download writes it: without the run permission.
        TestSupport::writeFile(target, "\x7f"
                                       "ELF updater");
        // Records whether the desktop form was visible and which progress window was shown with
        // its caption, and whether the progress object handed to the download is that window's
        // bar.
        m_log.desktopShown = m_form && m_form->isVisible();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<frmProgress*>(window); shown && shown->isVisible()) {
                m_log.progressCaption = shown->action();
                m_log.progressHasBar = progress == shown->pb;
            }
        }
        // Finishes 10 ms later with a failed result, posted the same way, so the waiting start-up
        // can still go on.
        QTimer::singleShot(10, [form = m_form, caption = m_caption]() mutable {
            bool result = false; // a failed download ends the wait too
            if (form) {
                form->DoneDownload(result, caption);
            }
        });
    }

private:
    Log& m_log;
    QPointer<frmDesktop> m_form;
    QString m_caption;
};

TEST_F(StartupTest, NoServerShowsTheMessageAndEndsTheProgram)
{
    QList<MsgBox::Request> boxes;
    MsgBox::setHandler([&](const MsgBox::Request& r) {
        boxes << r;
        return MsgBox::Ok;
    });
    int ended = -1;
    EndProgram::setHandler([&](int code) { ended = code; });
    // The desktop URL points at port 1 on loopback, where the test expects nothing to answer.
    writeSettings("[DESKTOP]\n2URL=http://127.0.0.1:1\n");

    EXPECT_FALSE(Startup::Main(folder.path()));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Server cannot be contacted");
    EXPECT_EQ(boxes[0].title, "Oddmark");
    EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Critical);
    EXPECT_EQ(ended, Startup::NoServerExitCode);
    EXPECT_NE(ended, 0); // a launcher must see the failure
    EXPECT_TRUE(gDesktopForm.isNull());
}

TEST_F(StartupTest, FetchesTheUpdaterUnderTheProgressWindowWhenTheServiceRejectsAReport)
{
    TestHttpServer server;
    // The %domain% placeholders in this parameter document are filled with the server's host and
    // port, as the expected download URL further down shows.
    server.serveFile("/desktop.asp",
                     "<?xml version=\"1.0\"?><Parameters><Parameter Id=\"DK_PATH\">http://%domain%/ws</Parameter>"
                     "<Parameter Id=\"DK_RESOURCES\">http://%domain%/res</Parameter>"
                     "<Parameter Id=\"DK_WS\">http://ns.example</Parameter></Parameters>",
                     {}, "text/xml");
    // Only the updateCustomer call gets a SOAP fault with status 500; any other post, the sign-up,
    // gets an empty SignupResponse.
    server.onPost("/ws/Common.asmx", [](const httplib::Request& request, httplib::Response& response) {
        // The service refuses the customer's details; the sign-up is answered.
        if (request.get_header_value("SOAPAction").find("updateCustomer") != std::string::npos) {
            response.status = 500;
            response.set_content("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                 "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>refused</faultstring>"
                                 "</soap:Fault></soap:Body></soap:Envelope>",
                                 "text/xml");
            return;
        }
        response.set_content("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                             "<SignupResponse xmlns=\"http://ns.example\"/></soap:Body></soap:Envelope>",
                             "text/xml");
    });
    writeSettings("[DESKTOP]\n1URL=" + server.url().toUtf8() + "\n");
    // POPUP_LIBRARY is a macro giving the pop-up library's path; the copy sits in the program
    // folder so start-up can register it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(POPUP_LIBRARY), folder.path() + "/libPopup.so"));
    int ended = -1;
    EndProgram::setHandler([&](int code) { ended = code; });

    StartupWorker::Log log;
    frmDesktop::Services services;
    // Services inject the recording worker and a package download that does nothing.
    services.createWorker = [&] { return std::make_unique<StartupWorker>(log); };
    services.downloadPackage = [](const QString&, const QString&, ProgressTarget*) {};
    ASSERT_TRUE(Startup::Main(folder.path(), services));

    // -1 means the end handler never ran, so the program kept going.
    EXPECT_EQ(ended, -1);
    EXPECT_EQ(server.count("POST", "/ws/Common.asmx"), 2); // Signup, then updateCustomer
    EXPECT_EQ(log.methods.value(0), "getObjectsByModule");
    const QString host = "127.0.0.1:" + QString::number(server.port());
    EXPECT_EQ(log.downloadUrl, "http://" + host + "/res/upkeeper.exe");
    EXPECT_EQ(log.downloadTarget, folder.path() + "/upkeeper");
    EXPECT_TRUE(QFileInfo(folder.path() + "/upkeeper").isExecutable()) << "the next start runs the new updater";
    EXPECT_EQ(log.progressCaption, "Performing settings check...");
    EXPECT_TRUE(log.progressHasBar);
    EXPECT_TRUE(log.desktopShown);
    ASSERT_FALSE(gDesktopForm.isNull());
    // bTimerVersion is left false once start-up returns.
    EXPECT_FALSE(gDesktopForm->bTimerVersion);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<frmProgress*>(window) && window->isVisible()) << "the progress window closes";
    }
    // The pop-up library was entered in the test's own registry store, not the user's.
    EXPECT_TRUE(RegistryStore::defaultFileName().startsWith(config.path()));
    EXPECT_TRUE(RegistryStore(config.path() + "/oddmark/registry")
                    .keyExists("HKEY_CURRENT_USER\\Software\\Classes\\Popup.DisplayMsg"));
}

TEST(Startup, MakeRunnableAddsRunPermissionWhereTheFileCanBeRead)
{
    QTemporaryDir dir;
    using P = QFileDevice;
    // Each case names the file, its content, and the permissions before and after. The User bits
    // are masked out in the comparison because Qt fills them from the current user's view, which
    // here repeats the Owner bits.
    const struct
    {
        const char* name;
        QByteArray content;
        P::Permissions before;
        P::Permissions after;
    } cases[] = {
        {"readable by all", "x", P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther,
         P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther},
        {"private", "x", P::ReadOwner | P::WriteOwner, P::ReadOwner | P::WriteOwner | P::ExeOwner},
        {"empty: a failed first download", "", P::ReadOwner | P::WriteOwner, P::ReadOwner | P::WriteOwner},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        TestSupport::writeFile(path, c.content);
        ASSERT_TRUE(QFile::setPermissions(path, c.before));
        Startup::MakeRunnable(path);
        EXPECT_EQ(QFile::permissions(path) & ~(P::ReadUser | P::WriteUser | P::ExeUser), c.after) << c.name;
    }
    // A missing path is left alone, and no file is created.
    Startup::MakeRunnable(dir.filePath("missing"));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));

    // A link in the program's place: the file it points to is not ours to change.
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim");
    TestSupport::writeFile(victim, "x");
    ASSERT_TRUE(QFile::setPermissions(victim, P::ReadOwner | P::WriteOwner));
    // The program's path becomes a symbolic link to a private file elsewhere; MakeRunnable must
    // leave that file's permissions unchanged.
    ASSERT_TRUE(QFile::link(victim, dir.filePath("upkeeper")));
    Startup::MakeRunnable(dir.filePath("upkeeper"));
    EXPECT_EQ(QFile::permissions(victim) & ~(P::ReadUser | P::WriteUser | P::ExeUser), P::ReadOwner | P::WriteOwner);
}

TEST(Startup, AsksForX11FirstAndFallsBackToWayland)
{
    struct Case
    {
        const char* requested;
        const char* wayland;
        const char* plugins;
    };
    // Each case gives the requested platform, the Wayland display name and the plugin list
    // expected back; an empty result leaves the choice to Qt.
    const Case cases[] = {
        {"", "wayland-0", "xcb;wayland"}, // a Wayland session, with or without XWayland
        {"", "", ""},                     // X11: Qt's own choice
        {"offscreen", "wayland-0", ""},   // what the user asked for stands
    };
    for (const Case& c : cases) {
        // Both inputs are streamed into the failure message to name the case.
        EXPECT_EQ(Startup::PlatformPlugins(c.requested, c.wayland), QByteArray(c.plugins)) << c.requested << c.wayland;
    }
}

} // namespace
