// The board cycle of a real ticker window against the demo sportsbook, whose clock the test moves
// on. The worker runs in the test's process: its SOAP call is the same client the worker program
// uses, and it calls the window back from the event loop.
#include "BoardCycle.h"
#include "CycleTestSupport.h"
#include "DemoServer.h"
#include "DemoTestServer.h"
#include "GameInfo.h"
#include "LabelFades.h"
#include "ModuleObjects.h"
#include "MsgScroller.h"
#include "ServerParameters.h"
#include "Shell.h"
#include "SoundPlayer.h"
#include "WebService.h"
#include "WebServiceWorker.h"
#include "WindowBuilder.h"
#include "frmDesktop.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using CycleTestSupport::InProcessWorker;

// What the line shows: each item's key, colour and text.
QStringList items(const MsgScroller& line)
{
    QStringList result;
    for (int i = 1; i <= line.ListCount(); ++i) {
        result << QString("%1 %2 %3").arg(line.ItemData(i).toString()).arg(line.ItemColor(i), 6, 16).arg(line.List(i));
    }
    return result;
}

// The window's control whose module object has the action.
template <class Control>
Control* controlWithAction(ControlArray<Control>& controls, int action)
{
    const QList<ModuleObject>& objects = gModules.last().Objects;
    for (const ModuleObject& object : objects) {
        if (object.Action == action && object.ControlIndex >= 1) {
            if (Control* control = controls.at(object.ControlIndex)) {
                return control;
            }
        }
    }
    return nullptr;
}

class BoardEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        CycleTestSupport::useProgramFolder(folder.path());
        // The wait for each answer: one a busy machine cannot use up.
        gTimeOut = 120;
        gSoundOn = true;
        gFootballCriteria = "(%Sport% = 'Football' And %League% = 'NFL')";
        gOtherCriteria = "(%Sport% = 'Basketball' And %League% = 'NBA') Or (%Sport% = 'Hockey' And %League% = "
                         "'NHL') Or (%Sport% = 'Soccer')";

        ASSERT_NO_FATAL_FAILURE(DemoTestServer::start(
            server, {}, [this] { return QDateTime::currentDateTime().addSecs(offsetSeconds.load()); }));
        CycleTestSupport::useSportsbook(server->baseUrl());
        ASSERT_FALSE(DK_PATH.isEmpty());
        CycleTestSupport::recordPagesAndSounds(opened, sounds);
    }

    void TearDown() override
    {
        Shell::setUrlOpener({});
        SoundPlayer::setPlayer({});
        LabelFades::setStepPause({});
        gModules.clear();
        gBoard.clear();
        gLines.clear();
    }

    QTemporaryDir folder;
    std::atomic<qint64> offsetSeconds{0};
    std::unique_ptr<DemoServer> server;
    QStringList opened, sounds;
};

TEST_F(BoardEndToEnd, TheLineMovesLineFillsAndMovesWithTheSportsbook)
{
    frmDesktop desktop({[] { return std::make_unique<InProcessWorker>(); }, {}});
    desktop.setModule(100);
    // The test drives the board timer itself, 60 ticks at a time.
    desktop.tmBoard.stop();
    desktop.tmMessages.stop();
    desktop.show();

    MsgScroller* line = controlWithAction(*desktop.mqMarquee(), BoardCycle::LineMovesAction);
    ucFormattedLabel* label = controlWithAction(*desktop.txt(), GameInfo::GameLabelAction);
    ASSERT_TRUE(line);
    ASSERT_TRUE(label);

    desktop.tmBoard_Timer();
    EXPECT_EQ(server->requestLog().filter("getBoard").size(), 1);
    EXPECT_EQ(server->requestLog().filter("getLinesChanges").size(), 1);
    ASSERT_FALSE(gBoard.isEmpty());
    ASSERT_GE(line->ListCount(), 1) << gLines.size();
    EXPECT_TRUE(line->Scroll());
    const QStringList before = items(*line);
    for (int i = 1; i <= line->ListCount(); ++i) {
        EXPECT_TRUE(QList<quint32>({0xFF, 0xFFFF, 0xF19000}).contains(line->ItemColor(i))) << i;
        EXPECT_TRUE(line->ItemData(i).toString().startsWith('G'));
    }
    EXPECT_TRUE(label->Caption().contains(gBoard.first().ScheduleText)) << label->Caption().toStdString();
    EXPECT_EQ(label->ForeColor(), GameInfo::FirstColor);
    // The newest move is minutes old: one voice, the female one by default.
    EXPECT_EQ(sounds, QStringList({"female.wav"}));

    // A double-click on the game label opens the shown game's page.
    QTest::mouseDClick(label, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), DK_WB + QString("?gid=%1&tck=1&gtype=1").arg(gBoard.first().GameNum));

    // Seven minutes on, the next refresh shows the lines as they have moved.
    offsetSeconds = 7 * 60;
    LabelFades::setStepPause([] { QCoreApplication::processEvents(); });
    for (int i = 0; i < BoardCycle::RefreshTicks; ++i) {
        desktop.tmBoard_Timer();
    }
    LabelFades::setStepPause({});
    EXPECT_EQ(server->requestLog().filter("getLinesChanges").size(), 2);
    ASSERT_GE(line->ListCount(), 1);
    const QStringList after = items(*line);
    EXPECT_NE(before, after) << before.join("\n").toStdString();
    EXPECT_TRUE(line->Scroll());

    // Let it scroll a little, then keep a picture of the ticker for a person to look at.
    QTest::qWait(1500);
    const QString shots = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(desktop.grab().save(shots + "/board-line-moves.png"));
    std::printf("line moves before:\n%s\nafter:\n%s\n", qPrintable(before.join('\n')), qPrintable(after.join('\n')));
}

} // namespace
