// The messages cycle of a real ticker window against the demo sportsbook, with the pop-up library
// loaded through the class registry. The worker runs in the test's process: its SOAP call is the
// same client the worker program uses, and it calls the window back from the event loop.
#include "ClassRegistry.h"
#include "CycleTestSupport.h"
#include "DemoServer.h"
#include "DemoTestServer.h"
#include "DisplayMsgInterface.h"
#include "InprocServer.h"
#include "MsgScroller.h"
#include "ServerParameters.h"
#include "Shell.h"
#include "SoundPlayer.h"
#include "WebService.h"
#include "WebServiceWorker.h"
#include "frmDesktop.h"
#include "mMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using CycleTestSupport::InProcessWorker;
using CycleTestSupport::waitFor;

// Collects the visible top-level widgets whose class name is frmVeskStyle; the test counts these
// as the alerts on screen, so an alert that has slid out and hidden itself drops out of the count.
QList<QWidget*> alerts()
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (QByteArray(w->metaObject()->className()) == "frmVeskStyle" && w->isVisible()) {
            found.append(w);
        }
    }
    return found;
}

class MessagesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(config.isValid());
        // The config folder is pointed at a temporary directory before anything reads settings, so
        // the run neither reads nor writes the user's own settings; TearDown puts back the value
        // savedConfig read when the fixture was built.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        CycleTestSupport::useProgramFolder(folder.path());
        // The wait for each answer: one a busy machine cannot use up.
        gTimeOut = 120;
        gSoundOn = true;
        gMachineID = "0A-1B-2C-3D-4E-5F";
        gVolumeSerial = "1234-ABCD";

        QString error;
        // The pop-up library is registered through the class registry here and unregistered in
        // TearDown by the same call with true; a failure stops SetUp and prints the registry's
        // error text.
        ASSERT_EQ(InprocServer::registerLibrary(POPUP_LIBRARY, false, &error), Inproc::Ok) << error.toStdString();

        // The demo server has to be running first, since its base URL is what useSportsbook is
        // given.
        ASSERT_NO_FATAL_FAILURE(DemoTestServer::start(server));
        CycleTestSupport::useSportsbook(server->baseUrl());
        ASSERT_FALSE(DK_PATH.isEmpty());
        CycleTestSupport::recordPagesAndSounds(opened, sounds);
    }

    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        Shell::setUrlOpener({});
        SoundPlayer::setPlayer({});
        InprocServer::registerLibrary(POPUP_LIBRARY, true);
        // The global module, news, message and promotion lists are emptied so the next test starts
        // without this run's data.
        gModules.clear();
        gNews.clear();
        gMessages.clear();
        gPromotions.clear();
    }

    QTemporaryDir folder, config;
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    std::unique_ptr<DemoServer> server;
    QStringList opened, sounds;
};

TEST_F(MessagesEndToEnd, NewMessagesAndPromotionsSlideInAndAnAnswerOpensThePageAndReportsItRead)
{
    // The worker factory hands out an InProcessWorker, so the cycle's SOAP calls run in this
    // process.
    frmDesktop desktop({[] { return std::make_unique<InProcessWorker>(); }, {}});
    desktop.setModule(100);
    desktop.show();

    // The demo's welcome message and its parlay promotion ask for alerts.
    ASSERT_TRUE(waitFor([] { return alerts().size() == 2; }, 20000)) << alerts().size();
    EXPECT_TRUE(sounds.contains("promo.wav") && sounds.contains("msg.wav")) << sounds.join(",").toStdString();

    MsgScroller* feedsLine = nullptr;
    for (int k = 1; k <= desktop.mqMarquee()->UBound(); ++k) {
        MsgScroller* line = desktop.mqMarquee()->at(k);
        if (line && line->FindKey("M31")) {
            feedsLine = line;
        }
    }
    ASSERT_TRUE(feedsLine);
    EXPECT_TRUE(feedsLine->FindKey("P101"));
    EXPECT_TRUE(feedsLine->Scroll());

    const QString shots = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    QTest::qWait(300);
    QApplication::primaryScreen()->grabWindow(0).save(shots + "/messages-alerts.png");

    QLabel* promotionText = nullptr;
    for (QWidget* alert : alerts()) {
        for (QLabel* label : alert->findChildren<QLabel*>()) {
            if (label->text().contains("Parlay boost")) {
                promotionText = label;
            }
        }
    }
    ASSERT_TRUE(promotionText);
    // The click answers the promotion: exactly one page opens, its pid 101 in a URL built from
    // gServerDomain, the server logs one setRead request, and within ten seconds one alert is
    // left.
    QTest::mouseClick(promotionText, Qt::LeftButton);

    EXPECT_EQ(opened, QStringList({"http://" + gServerDomain + "/book/default.asp?tabid=Promotions&pid=101"}));
    EXPECT_EQ(server->requestLog().filter("setRead").size(), 1) << server->requestLog().join("\n").toStdString();
    EXPECT_TRUE(waitFor([] { return alerts().size() == 1; }, 10000)) << "the answered alert slides out";
}

} // namespace
