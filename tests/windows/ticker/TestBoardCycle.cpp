/*
 * Drives BoardCycle, the ticker's board timer, through a fixture that stands in for its window and
 * services. The fixture supplies two marquee lines, a game label, a fake worker that logs each
 * request, a clock that moves only when a wait runs out, and a wait that answers from the test's
 * table. Each tick calls tmBoard_Timer; the first tick and every sixtieth after it send the board
 * request, then the line-change request, each waiting on the shared busy flag. The line-moves
 * marquee is then rebuilt from gLines, with colour, text and voice set by the age of each move.
 * The answers land in gBoard and gLines, which the cycle and GameInfo read directly, so SetUp and
 * TearDown reset them.
 */
#include "BoardCycle.h"

#include "CycleTestSupport.h"
#include "GameInfo.h"
#include "LabelFades.h"
#include "MsgScroller.h"
#include "SoundPlayer.h"
#include "TestSupport.h"
#include "WaitLoop.h"
#include "WebServiceWorker.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using CycleTestSupport::boardGame;
using CycleTestSupport::FakeWorker;
using CycleTestSupport::moduleObject;
using CycleTestSupport::RequestLog;
using CycleTestSupport::SentRequest;

// Fills one side of a line; NSS is the number shown before the team name, e.g. 101 before Jets.
TeamLine side(const QString& nss, const QString& team, float spread, int juice, int money)
{
    TeamLine t;
    t.NSS = nss;
    t.Team = team;
    t.Spread = spread;
    t.Juice = juice;
    t.Money = money;
    return t;
}

// Jets at Bills with every kind of line; the ages say which moved when.
LineChange lineChange(int gameNum, int ps, int ml, int tt, bool spread = true, bool money = true, bool total = true)
{
    // ps, ml and tt are the ages of the last spread, money-line and total moves; 99 serves as an
    // age too old to show or to set the level.
    LineChange l;
    l.GameNum = gameNum;
    l.Teams = {side("101", "Jets", 3.5f, -110, 130), side("102", "Bills", -3.5f, -110, -150)};
    l.TotalPoints = 44.5f;
    l.OverMoney = -110;
    l.UnderMoney = -110;
    l.LastPSChange = static_cast<int16_t>(ps);
    l.LastMLChange = static_cast<int16_t>(ml);
    l.LastTTChange = static_cast<int16_t>(tt);
    l.HasSpread = spread;
    l.HasMoney = money;
    l.HasTotal = total;
    return l;
}

// A ticker window with a news line (element 1), a line-moves line (element 2) and a game label,
// a fake worker, a clock that moves only when a wait times out, and a recording sound player.
class BoardCycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CycleTestSupport::useProgramFolder(dir.path());
        // The two voice files the cycle plays; VoiceForTheNewestMoves expects exactly these paths.
        TestSupport::writeFile(gImagesPath + "/female.wav", "RIFF");
        TestSupport::writeFile(gImagesPath + "/Male.WAV", "RIFF");
        writeIni("");
        DK_PATH = "http://sb.example/ws";
        DK_WS = "http://sb.example/ns";
        gOtherCriteria = "(%Sport% = 'Hockey')";
        gFootballCriteria = "(%Sport% = 'Football' And %League% = 'NFL')";
        gTimeOut = 5;
        gSoundOn = true;
        gBoard.clear();
        gLines.clear();
        gModules.clear();
        gModules.append(ModuleEntry{100, {moduleObject(210, 6, 1), moduleObject(211, 6, 2), moduleObject(206, 7, 1)}});

        lines[1] = std::make_unique<MsgScroller>();
        lines[2] = std::make_unique<MsgScroller>();
        // The tags pick the lines: Reference=2 marks the line-moves line the cycle fills, and
        // Reference=1 marks a news line it leaves alone.
        tags[1] = "Reference=1";
        tags[2] = "Reference=2";
        label = std::make_unique<ucFormattedLabel>();

        // No pause between fade steps, so a tick that pages the label returns at once; sounds are
        // recorded instead of played.
        LabelFades::setStepPause([] {});
        SoundPlayer::setPlayer([this](const QString& path) { played.append(path); });

        for (int i = 1; i <= 3; ++i) {
            boardAnswer.append(boardGame(i));
        }
        // Each answer puts the test's records into the global feed, as the window's handler would.
        answers["getBoard"] = [this] { gBoard = boardAnswer; };
        answers["getLinesChanges"] = [this] { gLines = linesAnswer; };
        makeCycle();
    }

    // A ticker window's cycle as after its module load.
    void makeCycle()
    {
        cycle.reset();
        // GameInfo reads the board and the module objects from the same globals the cycle fills,
        // so a refresh changes what the label pages through.
        game = std::make_unique<GameInfo>(
            GameInfo::Kind::Ticker,
            GameInfo::Window{[] { return gBoard; }, [] { return gModules.at(0).Objects; },
                             [this](int index) { return index == 1 && labelShown ? label.get() : nullptr; }});
        BoardCycle::Window window{
            .form = [this] { return &form; },
            .marqueeUBound = [this] { return tags.empty() ? 0 : tags.rbegin()->first; },
            .marquee = [this](int k) { return lines.count(k) ? lines.at(k).get() : nullptr; },
            .marqueeTag = [this](int k) { return tags.count(k) ? tags.at(k) : QString(); },
            .moduleObjects = [] { return gModules.at(0).Objects; },
            .Bar = [this] { return bar; },
            .boardToBarForm = [this] { boardHandedOver.append(gBoard.size()); },
        };
        // Each request gets a new FakeWorker writing to the shared log, and log.released counts
        // the workers let go.
        BoardCycle::Services services{
            [this] { return std::make_unique<FakeWorker>(log); },
            [this] { return clock; },
            [this](const std::function<bool()>& done, int timeoutMs) { wait(done, timeoutMs); },
        };
        cycle = std::make_unique<BoardCycle>(window, busy, *game, services);
    }
    void TearDown() override
    {
        cycle.reset();
        SoundPlayer::setPlayer({});
        LabelFades::setStepPause({});
        gBoard.clear();
        gLines.clear();
        gModules.clear();
        gAppPath.clear();
        gImagesPath.clear();
    }

    void writeIni(const QByteArray& text) { TestSupport::writeFile(gAppPath + "/desktop.ini", text); }

    // The window's DoneWebService answers when the test has an answer for the method; otherwise
    // the wait runs out.
    void wait(const std::function<bool()>& done, int timeoutMs)
    {
        waits.append(timeoutMs);
        // The feed of the request just sent is checked before any answer, which shows whether the
        // cycle emptied it first.
        feedsSeenEmpty.append(log.requests.last().caption == "Board" ? gBoard.isEmpty() : gLines.isEmpty());
        if (onWait && onWait()) {
            return;
        }
        // done is the cycle's own end condition; once it holds, neither an answer nor any time is
        // needed.
        if (done()) {
            return;
        }
        const QString method = log.requests.last().method;
        // A null entry, as set in ALateBoardAnswerEndsTheLineChangeWait, counts as no answer.
        if (answers.count(method) && answers.at(method)) {
            answers.at(method)();
            // Clearing the shared flag is what lets the cycle end its wait.
            busy = false;
            return;
        }
        // No answer: the whole timeout passes on the fake clock, which otherwise moves only where
        // onWait moves it.
        clock = clock.addMSecs(timeoutMs);
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            cycle->tmBoard_Timer();
        }
    }

    MsgScroller& line() { return *lines.at(2); }
    // The item data of the line-moves line in list order, from 1 to ListCount; items are keyed G
    // plus the game number.
    QStringList keys()
    {
        QStringList result;
        for (int i = 1; i <= line().ListCount(); ++i) {
            result.append(line().ItemData(i).toString());
        }
        return result;
    }

    QTemporaryDir dir;
    QObject form;
    BusyFlag busy;
    // 300 ms past a whole second, so the first wait comes out 300 ms shorter than a whole number
    // of seconds.
    QDateTime clock = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0, 300));
    RequestLog log;
    QList<int> waits;
    QList<bool> feedsSeenEmpty; // the requested feed, at each wait
    // Runs first in every wait; true ends the wait there.
    std::function<bool()> onWait;
    std::map<QString, std::function<void()>> answers;
    QList<BoardGame> boardAnswer;
    QList<LineChange> linesAnswer;
    bool bar = false;
    // The label renders at every fade step; long runs of ticks go without it.
    bool labelShown = true;
    QList<qsizetype> boardHandedOver;
    QStringList played;

    std::map<int, std::unique_ptr<MsgScroller>> lines;
    std::map<int, QString> tags;
    std::unique_ptr<ucFormattedLabel> label;
    std::unique_ptr<GameInfo> game;
    std::unique_ptr<BoardCycle> cycle;
};

TEST_F(BoardCycleTest, FirstTickAsksForTheBoardThenTheLineChanges)
{
    // Stale records are put in first, to show each feed is emptied before its request goes out.
    gBoard = {boardGame(9)};
    gLines = {lineChange(9, 1, 1, 1)};
    ticks(1);
    ASSERT_EQ(log.requests.size(), 2);
    // The other criteria, then the football criteria, joined by " Or ".
    const QString criteria = "pCriteria~(%Sport% = 'Hockey') Or (%Sport% = 'Football' And %League% = 'NFL')";
    const QString methods[] = {"getBoard", "getLinesChanges"};
    const QString captions[] = {"Board", "Lines"};
    for (int i = 0; i < 2; ++i) {
        const SentRequest& r = log.requests.at(i);
        EXPECT_EQ(r.form, &form);
        EXPECT_EQ(r.caption, captions[i]);
        // DK_PATH and DK_WS from SetUp, each with the Common service name added.
        EXPECT_EQ(r.url, "http://sb.example/ws/Common.asmx");
        EXPECT_EQ(r.namespace_, "http://sb.example/ns/Common");
        EXPECT_EQ(r.method, methods[i]);
        EXPECT_EQ(r.arguments, criteria);
    }
    // Each feed is emptied before its request; each worker is let go after its wait.
    EXPECT_EQ(feedsSeenEmpty, (QList<bool>{true, true}));
    EXPECT_EQ(log.released, 2);
    EXPECT_EQ(cycle->BoardTickCount(), 1);
    // The game step runs after the refresh.
    EXPECT_TRUE(label->Caption().endsWith("Game 1"));
}

TEST_F(BoardCycleTest, RefreshOnTheFirstTickAndEverySixtiethAfter)
{
    // Ticks 1 to 60 share one refresh; tick 61 refreshes again and the count restarts at 1, so
    // refreshes fall on ticks 1, 61, 121 and so on.
    ticks(3);
    EXPECT_EQ(game->GameIndex(), 3); // the label pages on every tick
    labelShown = false;
    ticks(57);
    EXPECT_EQ(log.requests.size(), 2);
    EXPECT_EQ(cycle->BoardTickCount(), 60);
    ticks(1);
    EXPECT_EQ(log.requests.size(), 4);
    EXPECT_EQ(cycle->BoardTickCount(), 1);
    ticks(59);
    EXPECT_EQ(log.requests.size(), 4);
    ticks(1);
    EXPECT_EQ(log.requests.size(), 6);
}

TEST_F(BoardCycleTest, TicksDuringAWaitAreTurnedAwayUncounted)
{
    // Three ticks arrive inside the first wait: they are not counted, do not page the label and
    // send nothing.
    onWait = [this] {
        ticks(3);
        return false;
    };
    ticks(1);
    EXPECT_EQ(log.requests.size(), 2);
    EXPECT_EQ(cycle->BoardTickCount(), 1);
    EXPECT_EQ(game->GameIndex(), 1);
    onWait = nullptr;
    labelShown = false;
    ticks(59);
    EXPECT_EQ(log.requests.size(), 2);
    ticks(1);
    EXPECT_EQ(log.requests.size(), 4);
}

TEST_F(BoardCycleTest, UnansweredRequestsWaitUntilTheSixthSecondBoundary)
{
    answers.clear();
    lines.at(2)->AddItem("old", "G5");
    ticks(1);
    // Sent at 10:00:00.300: the wait ends at 10:00:06; the next request, sent then, waits 6 s.
    EXPECT_EQ(waits, (QList<int>{5700, 6000}));
    // The deadline is the whole second the request went out in, plus gTimeOut + 1. Sent at 00.300
    // with gTimeOut 5 it is 06.000, a 5,700 ms wait; the next request, sent at 06.000, ends at
    // 12.000.
    EXPECT_EQ(clock.time(), QTime(10, 0, 12));
    EXPECT_EQ(log.released, 2);
    // The line-change feed stayed empty: the line is emptied and stops.
    EXPECT_EQ(line().ListCount(), 0);
    EXPECT_FALSE(line().Scroll());
    EXPECT_TRUE(label->Caption().isEmpty());
    EXPECT_EQ(cycle->BoardTickCount(), 1);

    // The answers come late, between ticks: they replace the feeds and clear the flag; the line
    // is rebuilt at the next refresh.
    busy = true;
    // A late answer sets gLines between ticks, yet the line stays empty until the next refresh,
    // which rebuilds it from that refresh's own answer.
    gLines = {lineChange(7, 1, 1, 1)};
    busy = false;
    labelShown = false;
    ticks(59);
    EXPECT_EQ(line().ListCount(), 0);
    linesAnswer = {lineChange(7, 1, 1, 1)};
    answers["getBoard"] = [this] { gBoard = boardAnswer; };
    answers["getLinesChanges"] = [this] { gLines = linesAnswer; };
    ticks(1);
    EXPECT_EQ(keys(), QStringList{"G7"});
}

TEST_F(BoardCycleTest, AWaitWokenEarlyWaitsOnForTheRest)
{
    answers.clear();
    // With gTimeOut 2 the deadline is 03.000. The first wait, woken at 01.300 with the flag still
    // set, waits on 1,700 ms to the same deadline; the line-change request, sent at 03.000, waits
    // 3,000 ms.
    gTimeOut = 2;
    int calls = 0;
    onWait = [&] {
        if (++calls == 1) {
            clock = clock.addMSecs(1000); // woken by another flag after a second
            return true;
        }
        return false;
    };
    ticks(1);
    EXPECT_EQ(waits, (QList<int>{2700, 1700, 3000}));
    EXPECT_EQ(clock.time(), QTime(10, 0, 6));
}

TEST_F(BoardCycleTest, ALateBoardAnswerEndsTheLineChangeWait)
{
    // The board request goes unanswered; its answer arrives during the line-change wait and
    // clears the shared flag, so that wait ends with the line-change feed still empty.
    answers["getBoard"] = nullptr;
    answers["getLinesChanges"] = nullptr;
    linesAnswer = {lineChange(7, 1, 1, 1)};
    line().AddItem("old", "G5");
    onWait = [this] {
        if (log.requests.last().method == "getLinesChanges") {
            gBoard = boardAnswer;
            busy = false;
        }
        return false;
    };
    ticks(1);
    // Only two waits: the line-change wait ends when the flag clears, without running out and
    // without a resend.
    EXPECT_EQ(waits.size(), 2);
    EXPECT_EQ(gBoard.size(), 3);
    EXPECT_TRUE(gLines.isEmpty());
    EXPECT_EQ(line().ListCount(), 0);
    EXPECT_TRUE(label->Caption().endsWith("Game 1"));
}

TEST_F(BoardCycleTest, CriteriaArgument)
{
    struct Case
    {
        const char* other;
        const char* football;
        const char* argument;
    };
    const Case cases[] = {
        {"", "", "pCriteria~"},
        {"A", "", "pCriteria~A"},
        {"", "F", "pCriteria~F"},
        {"A", "F", "pCriteria~A Or F"},
        {"   ", "F", "pCriteria~   F"},       // blank counts as empty, and stays
        {" A ", " F", "pCriteria~ A  Or  F"}, // joined untrimmed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoardCycle::criteriaArgument(c.other, c.football), c.argument) << c.other << "|" << c.football;
    }
}

TEST_F(BoardCycleTest, LevelsAndColours)
{
    struct Case
    {
        LineChange row;
        int level;
    };
    // The level follows the newest move among the lines offered: ages up to 5 give 1, 6 to 10 give
    // 2, 11 and over give 3. In game 8 the spread's age 4 is ignored, so the money line's 15
    // decides.
    const Case cases[] = {
        {lineChange(1, 5, 99, 99), 1},
        {lineChange(2, 6, 99, 99), 2},
        {lineChange(3, 10, 99, 99), 2},
        {lineChange(4, 11, 99, 99), 3},
        {lineChange(5, 20, 99, 99), 3},
        {lineChange(6, 15, 3, 99), 1},                    // the newest move decides
        {lineChange(7, 99, 99, 8), 2},                    // total alone
        {lineChange(8, 4, 15, 99, false, true, true), 3}, // a spread that is not offered does not count
        {lineChange(9, 8, 9, 2, true, true, false), 2},   // nor a total
        {lineChange(10, 99, 10, 99), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoardCycle::level(c.row), c.level) << c.row.GameNum;
        linesAnswer.append(c.row);
    }
    // One colour per level; the items' colours on the line are checked against levelColor below.
    EXPECT_EQ(BoardCycle::levelColor(1), 0xFFu);
    EXPECT_EQ(BoardCycle::levelColor(2), 0xFFFFu);
    EXPECT_EQ(BoardCycle::levelColor(3), 0xF19000u);

    gSoundOn = false;
    // Sound is off, so this refresh only adds and colours the items.
    ticks(1);
    for (const Case& c : cases) {
        const QString key = QString("G%1").arg(c.row.GameNum);
        EXPECT_EQ(line().ItemColor(key), BoardCycle::levelColor(c.level)) << key.toStdString();
    }
    EXPECT_TRUE(line().Scroll());
    EXPECT_EQ(lines.at(1)->ListCount(), 0); // the news line is not touched
}

TEST_F(BoardCycleTest, ItemTexts)
{
    LineChange blankSide = lineChange(1, 99, 2, 99);
    blankSide.Teams[0].NSS.clear();
    blankSide.Teams[1].NSS.clear();
    LineChange noSides = lineChange(1, 1, 1, 1);
    noSides.Teams.clear();
    LineChange oneSide = lineChange(1, 99, 99, 1);
    oneSide.Teams.removeLast();
    LineChange evens = lineChange(1, 99, 1, 99);
    evens.Teams[0].Money = 100;
    evens.Teams[1].Spread = 0;

    struct Case
    {
        LineChange row;
        const char* text;
    };
    // A line's figures appear only when its last move is at most 20 old: 15 and 20 are shown, 21
    // and 30 left out. Halves show as ½ and +100 money as Ev. An empty NSS becomes the side's
    // number, and a row with no line offered, or with no sides, gives an empty text.
    const Case cases[] = {
        {lineChange(1, 1, 1, 1), "101 Jets (+3½ -110) (+130) vs. 102 Bills (-3½ -110) (-150) (44½ O -110 U -110)"},
        {lineChange(1, 15, 3, 99), "101 Jets (+3½ -110) (+130) vs. 102 Bills (-3½ -110) (-150)"},
        {lineChange(1, 2, 99, 99), "101 Jets (+3½ -110) vs. 102 Bills (-3½ -110)"},
        {lineChange(1, 99, 2, 99), "101 Jets (+130) vs. 102 Bills (-150)"},
        {lineChange(1, 21, 30, 20), "101 Jets vs. 102 Bills (44½ O -110 U -110)"},
        {blankSide, "1 Jets (+130) vs. 2 Bills (-150)"},
        {evens, "101 Jets (Ev) vs. 102 Bills (-150)"},
        {lineChange(1, 1, 1, 1, false, false, false), ""},
        {noSides, ""},
        {oneSide, "101 Jets (44½ O -110 U -110)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoardCycle::itemText(c.row), QString::fromUtf8(c.text));
    }
}

TEST_F(BoardCycleTest, ItemsComeGoAndChangeWithTheLineChanges)
{
    gSoundOn = false;
    // Ages 2, 8 and 7 give levels 1, 2 and 2 at the first refresh.
    linesAnswer = {lineChange(1, 2, 99, 99), lineChange(2, 8, 99, 99), lineChange(3, 7, 99, 99)};
    ticks(1);
    EXPECT_EQ(keys(), (QStringList{"G1", "G2", "G3"}));

    // Game 1 moved again (new text), game 2 only aged, game 3 is older than 20 minutes but still
    // listed, game 4 is new; a game no longer listed goes.
    LineChange moved = lineChange(1, 12, 99, 99);
    moved.Teams[0].Spread = 4.5f;
    moved.Teams[1].Spread = -4.5f;
    linesAnswer = {moved, lineChange(2, 14, 99, 99), lineChange(3, 25, 99, 99), lineChange(4, 1, 99, 99)};
    // G2's text is saved to show that an item whose figures did not change keeps its text while
    // its colour moves to level 3.
    const QString oldText2 = line().List("G2");
    labelShown = false;
    ticks(60);
    EXPECT_EQ(keys(), (QStringList{"G1", "G2", "G3", "G4"}));
    EXPECT_EQ(line().List("G1"), QString::fromUtf8("101 Jets (+4½ -110) vs. 102 Bills (-4½ -110)"));
    EXPECT_EQ(line().ItemColor("G1"), 0xF19000u);
    EXPECT_EQ(line().List("G2"), oldText2);
    EXPECT_EQ(line().ItemColor("G2"), 0xF19000u);
    EXPECT_EQ(line().ItemColor("G3"), 0xFFFFu); // kept from before
    EXPECT_EQ(line().ItemColor("G4"), 0xFFu);

    // Only G4 is listed now, so G1 to G3 are removed.
    linesAnswer = {lineChange(4, 1, 99, 99)};
    labelShown = false;
    ticks(60);
    EXPECT_EQ(keys(), QStringList{"G4"});
    EXPECT_TRUE(line().Scroll());

    linesAnswer.clear();
    labelShown = false;
    ticks(60);
    EXPECT_EQ(line().ListCount(), 0);
    EXPECT_FALSE(line().Scroll());
}

TEST_F(BoardCycleTest, VoiceForTheNewestMoves)
{
    struct Case
    {
        const char* name;
        QByteArray ini;
        bool soundOn;
        QList<LineChange> rows;
        QStringList played;
    };
    const QString female = gImagesPath + "/female.wav";
    const QString male = gImagesPath + "/Male.WAV";
    LineChange blank = lineChange(3, 1, 1, 1);
    blank.Teams.clear();
    // Only new level-1 items speak, once per refresh however many there are. [Alerts] Voice=1
    // picks the male file, and PlayLineMove decides over PlayMessage. Each case starts from an
    // empty line and a new cycle, so every row is new.
    const Case cases[] = {
        {"two new red items speak once", "", true, {lineChange(1, 1, 99, 99), lineChange(2, 2, 99, 99)}, {female}},
        {"male voice", "[Alerts]\nVoice=1\n", true, {lineChange(1, 1, 99, 99)}, {male}},
        {"the line-move switch decides",
         "[Alerts]\nPlayMessage=0\nPlayLineMove=1\n",
         true,
         {lineChange(1, 1, 99, 99)},
         {female}},
        {"line-move sound off", "[Alerts]\nPlayMessage=1\nPlayLineMove=0\n", true, {lineChange(1, 1, 99, 99)}, {}},
        {"sound button off", "", false, {lineChange(1, 1, 99, 99)}, {}},
        {"yellow and blue are silent", "", true, {lineChange(1, 7, 99, 99), lineChange(2, 15, 99, 99)}, {}},
        {"an item not added is silent", "", true, {blank}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line().Clear();
        played.clear();
        makeCycle();
        writeIni(c.ini);
        gSoundOn = c.soundOn;
        linesAnswer = c.rows;
        ticks(1);
        EXPECT_EQ(played, c.played);
    }
}

TEST_F(BoardCycleTest, RecolouredItemsAreSilent)
{
    // Age 1 at both refreshes: the second time the item is already listed, so it is recoloured
    // rather than added, and no sound plays.
    linesAnswer = {lineChange(1, 1, 99, 99)};
    ticks(1);
    EXPECT_EQ(played.size(), 1);
    labelShown = false;
    ticks(60);
    EXPECT_EQ(played.size(), 1);
    EXPECT_EQ(line().ListCount(), 1);
}

TEST_F(BoardCycleTest, LineSpeedIsSetOnTheFirstRefreshOnly)
{
    // The speed comes from [General] SpeedLine at the first refresh; the news line keeps its own
    // speed of 3.
    writeIni("[General]\nSpeedLine=4\n");
    lines.at(1)->setScrollSpeed(3);
    ticks(1);
    EXPECT_EQ(cycle->LineMovesLine(), 2);
    EXPECT_EQ(line().ScrollSpeed(), 4);
    EXPECT_EQ(lines.at(1)->ScrollSpeed(), 3);
    // Changed after the first refresh, so the next refresh does not read it.
    writeIni("[General]\nSpeedLine=5\n");
    labelShown = false;
    ticks(60);
    EXPECT_EQ(line().ScrollSpeed(), 4);
}

TEST_F(BoardCycleTest, TheLineSpeedReadsAsTheNewsSpeedDoes)
{
    // The messages cycle's test holds the same table for SpeedNews.
    const std::pair<const char*, int> cases[] = {{"abc", 2}, {"4.6", 5}, {"4x", 4}, {"", 2}};
    for (const auto& [text, speed] : cases) {
        writeIni(QByteArray("[General]\nSpeedLine=") + text + "\n");
        // A new cycle for each case, since only a cycle's first refresh reads the speed.
        makeCycle();
        ticks(1);
        EXPECT_EQ(line().ScrollSpeed(), speed) << text;
    }
}

TEST_F(BoardCycleTest, WithoutALineMovesLineTheRecordsStillCome)
{
    tags[2] = "Reference=1"; // both lines are news lines
    linesAnswer = {lineChange(1, 1, 99, 99)};
    ticks(1);
    EXPECT_EQ(log.requests.size(), 2);
    // No line carries Reference=2, so LineMovesLine is 0. The requests still go out and gLines
    // fills, but no item is added and nothing plays.
    EXPECT_EQ(cycle->LineMovesLine(), 0);
    EXPECT_EQ(gLines.size(), 1);
    EXPECT_EQ(line().ListCount(), 0);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(label->Caption().endsWith("Game 1"));
    labelShown = false;
    ticks(60);
    EXPECT_EQ(log.requests.size(), 4);
}

TEST_F(BoardCycleTest, TheOpenBoardWindowTakesTheNewRecords)
{
    // Bar is false at the first refresh, so the board is not handed over; at the next refresh the
    // open window gets it once, with all three games.
    ticks(1);
    EXPECT_TRUE(boardHandedOver.isEmpty());
    bar = true;
    labelShown = false;
    ticks(60);
    EXPECT_EQ(boardHandedOver, QList<qsizetype>{3});
}

} // namespace
