/*
 * Tests GameInfo in two parts: the caption text built for a board game in a given locale, and the
 * Advance, Page and DoubleClick cycle that shows games one at a time in a label. The fixture
 * builds each GameInfo with a Window of three callbacks that return the fixture's current records
 * and module objects and look up labels by index. A test can therefore replace records part-way
 * through, and the next call sees the new list. SetUp swaps the fade pause for a no-op and the URL
 * opener for a recorder, and TearDown restores both and the C locale.
 */
#include "GameInfo.h"

#include "CycleTestSupport.h"
#include "LabelFades.h"
#include "Routines.h"
#include "Shell.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using CycleTestSupport::boardGame;
using CycleTestSupport::moduleObject;

// One caption check: minutes left, the game's start time, and the expected head text.
struct CaptionCase
{
    int timeLeft;
    QTime time;
    const char* head;
};

TEST(GameInfoCaption, HeadInTheLocalesWords)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Minutes split into hours and minutes, e.g. 125 gives 02h:05m. Hours are not capped at two
    // digits (6000 gives 100h), and the time shows in 12-hour form with AM or PM.
    const CaptionCase cases[] = {
        {125, QTime(19, 30), "Sun, 09/14 @ 07:30 PM (02h:05m)"},
        {0, QTime(0, 5), "Sun, 09/14 @ 12:05 AM (00h:00m)"},
        {6000, QTime(12, 0), "Sun, 09/14 @ 12:00 PM (100h:00m)"},
        {59, QTime(11, 59), "Sun, 09/14 @ 11:59 AM (00h:59m)"},
        // A game under way: both parts truncate toward zero and keep their sign.
        {-125, QTime(9, 0), "Sun, 09/14 @ 09:00 AM (-02h:-05m)"},
    };
    for (const CaptionCase& c : cases) {
        BoardGame g = boardGame(1, c.timeLeft, QDate(2025, 9, 14), c.time);
        EXPECT_EQ(GameInfo::captionHead(g, english), QString::fromUtf8(c.head)) << c.timeLeft;
    }
    // Another locale brings its day names and its date separator; month before day stays.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString head = GameInfo::captionHead(boardGame(1, 125), german);
    // Qt's day 7 is Sunday. The German head keeps the month-first order but uses '.' as the
    // separator.
    EXPECT_TRUE(head.startsWith(german.dayName(7, QLocale::ShortFormat) + ", 09.14 @ 07:30 ")) << head.toStdString();
    // No date: the zero date, a Saturday.
    BoardGame undated = boardGame(1, 0);
    undated.GameDate = QDateTime();
    EXPECT_TRUE(GameInfo::captionHead(undated, english).startsWith("Sat, 12/30 @ 07:30 PM"));
}

TEST(GameInfoCaption, TickerAndBoardCaptions)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    BoardGame g = boardGame(1, 125);
    const QString head = "Sun, 09/14 @ 07:30 PM (02h:05m)";

    // The ticker caption has three CRLF-separated lines: the head, the sport line, and the game.
    // For the soccer league the sport line is the sport alone, without the league name.
    EXPECT_EQ(GameInfo::tickerCaption(g, english), head + "\r\nFootball - NFL\r\nGame 1");
    g.Sport = "Soccer";
    g.League = "soccer";
    g.LeagueName = "Premier League";
    EXPECT_EQ(GameInfo::tickerCaption(g, english), head + "\r\nSoccer\r\nGame 1");

    // The league name is appended only when Sport is exactly "Other Sports"; the lowercase
    // spelling appends the sport instead.
    g.Sport = "Other Sports";
    g.LeagueName = "Golf";
    EXPECT_EQ(GameInfo::boardCaption(g, english), head + " - Golf");
    g.Sport = "other sports";
    EXPECT_EQ(GameInfo::boardCaption(g, english), head + " - other sports");
}

// A window with a module list, labels in its txt array and board records.
class GameInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // A no-op pause lets every fade step run at once, so a fade finishes inside one Advance
        // call.
        LabelFades::setStepPause([] {});
        Shell::setUrlOpener([this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
        DK_WB = "http://book.example/lines.asp";
        // A hot spot with the label's action comes first; the label is the second object.
        objects = {moduleObject(206, 1, 0), moduleObject(206, 7, 2), moduleObject(210, 7, 1)};
        // Only indexes 1 and 2 have labels; the lookup returns nullptr for any other index.
        labels[1] = std::make_unique<ucFormattedLabel>();
        labels[2] = std::make_unique<ucFormattedLabel>();
        // White is the background that the fades blend toward.
        labels[2]->setBackColor(0xFFFFFF);
        for (int i = 1; i <= 10; ++i) {
            // Game i has i minutes left, so game numbers match list positions from 1.
            records.append(boardGame(i, i));
        }
    }
    void TearDown() override
    {
        Shell::setUrlOpener({});
        LabelFades::setStepPause({});
        QLocale::setDefault(QLocale::c());
    }

    std::unique_ptr<GameInfo> make(GameInfo::Kind kind)
    {
        return std::make_unique<GameInfo>(kind, GameInfo::Window{[this] { return records; }, [this] { return objects; },
                                                                 [this](int index) -> ucFormattedLabel* {
                                                                     const auto it = labels.find(index);
                                                                     return it == labels.end() ? nullptr
                                                                                               : it->second.get();
                                                                 }});
    }
    // The game whose schedule line the label shows.
    QString shown() const
    {
        const QStringList lines = labels.at(2)->Caption().split("\r\n");
        // A three-line ticker caption shows the game on its third line; any other caption is
        // returned whole.
        return lines.size() == 3 ? lines.at(2) : labels.at(2)->Caption();
    }

    QList<BoardGame> records;
    QList<ModuleObject> objects;
    std::map<int, std::unique_ptr<ucFormattedLabel>> labels;
    QStringList opened;
};

TEST_F(GameInfoTest, AdvanceShowsTheGamesInTurnInAlternatingColours)
{
    auto info = make(GameInfo::Kind::Ticker);
    // Successive games alternate between FirstColor 0x400040 and black, starting with 0x400040.
    const quint32 colours[] = {0x400040, 0, 0x400040, 0};
    for (int i = 0; i < 4; ++i) {
        info->Advance();
        EXPECT_EQ(info->GameIndex(), i + 1);
        EXPECT_EQ(info->InfoLabelIndex(), 2);
        EXPECT_EQ(shown(), QString("Game %1").arg(i + 1));
        EXPECT_EQ(labels[2]->ForeColor(), colours[i]);
        EXPECT_EQ(info->LabelColor(), colours[i]);
    }
    EXPECT_TRUE(labels[1]->Caption().isEmpty());

    // From the last game the advance wraps to the first.
    records = records.mid(0, 4);
    info->Advance();
    EXPECT_EQ(info->GameIndex(), 1);
}

TEST_F(GameInfoTest, TickerFadesOutFromTheOldColourBoardFromTheNewOne)
{
    QList<quint32> seen;
    // Each ForeColor change is recorded, so the test can count the fade steps and see the first
    // colour used.
    QObject::connect(labels[2].get(), &ucFormattedLabel::PropertyChanged, [&](const QString& key) {
        if (key == "ForeColor") {
            seen.append(labels[2]->ForeColor());
        }
    });
    for (const auto kind : {GameInfo::Kind::Ticker, GameInfo::Kind::Board}) {
        labels[2]->setCaption("old text");
        labels[2]->setForeColor(0x00FF00);
        auto info = make(kind);
        seen.clear();
        info->Advance();
        // The first step of the fade-out is 5 % of the way to the white background.
        const quint32 from = kind == GameInfo::Kind::Ticker ? 0x00FF00 : GameInfo::FirstColor;
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), static_cast<quint32>(BlendColor(static_cast<int32_t>(from), 0xFFFFFF, 5)));
        // One Advance produces 44 colour changes in all, for both kinds.
        EXPECT_EQ(seen.size(), 44);
        // The ticker kept the old text's colour (not 0), so the new game shows in black.
        EXPECT_EQ(labels[2]->ForeColor(), kind == GameInfo::Kind::Ticker ? 0u : GameInfo::FirstColor);
    }
}

TEST_F(GameInfoTest, PagingByHand)
{
    struct Case
    {
        int records;
        int startAt; // games advanced before the page
        int action;
        int expected;
    };
    // Previous from game 1 wraps to the last game, and Next from the last wraps to 1. With nothing
    // shown yet (startAt 0), Previous gives the last game and Next gives the first. A single
    // record stays at 1 either way.
    const Case cases[] = {
        {10, 3, GameInfo::PreviousGame, 2}, {10, 1, GameInfo::PreviousGame, 10}, {10, 0, GameInfo::PreviousGame, 10},
        {10, 3, GameInfo::NextGame, 4},     {10, 10, GameInfo::NextGame, 1},     {10, 0, GameInfo::NextGame, 1},
        {1, 1, GameInfo::PreviousGame, 1},  {1, 1, GameInfo::NextGame, 1},
    };
    const QList<BoardGame> all = records;
    for (const Case& c : cases) {
        records = all.mid(0, c.records);
        auto info = make(GameInfo::Kind::Ticker);
        for (int i = 0; i < c.startAt; ++i) {
            info->Advance();
        }
        const quint32 before = labels[2]->ForeColor();
        info->Page(c.action);
        EXPECT_EQ(info->GameIndex(), c.expected) << c.records << " " << c.startAt << " " << c.action;
        EXPECT_EQ(shown(), QString("Game %1").arg(c.expected));
        // A manual page marks the timer tag "Manual" so the next timed advance is held.
        EXPECT_EQ(info->TimerTag(), "Manual");
        if (c.startAt > 0) {
            EXPECT_NE(labels[2]->ForeColor(), before); // each game shown in the other colour
        }
        // The caption is cleared so the next case's shown() cannot read a stale game.
        labels[2]->setCaption("");
    }
}

TEST_F(GameInfoTest, RecordsReplacedBelowTheShownGame)
{
    // Board window, game 9 of 10 showing, then only 5 records.
    for (const int action : {GameInfo::PreviousGame, GameInfo::NextGame}) {
        records.clear();
        for (int i = 1; i <= 10; ++i) {
            records.append(boardGame(i));
        }
        auto info = make(GameInfo::Kind::Board);
        for (int i = 0; i < 9; ++i) {
            info->Advance();
        }
        // Game 9 is now past the end of five records: Previous lands on the last record (5) and
        // Next wraps to 1.
        records = records.mid(0, 5);
        info->Page(action);
        EXPECT_EQ(info->GameIndex(), action == GameInfo::PreviousGame ? 5 : 1);
    }
}

TEST_F(GameInfoTest, PageByHandHoldsTheNextTickOnly)
{
    auto info = make(GameInfo::Kind::Ticker);
    info->Advance();
    info->Advance();
    info->Page(GameInfo::NextGame); // game 3
    const QString caption = labels[2]->Caption();
    const quint32 colour = labels[2]->ForeColor();
    // The first Advance after a manual page only clears the tag and keeps game 3 with the same
    // caption and colour; the one after it moves on to game 4.
    info->Advance();
    EXPECT_EQ(info->TimerTag(), "");
    EXPECT_EQ(info->GameIndex(), 3);
    EXPECT_EQ(labels[2]->Caption(), caption);
    EXPECT_EQ(labels[2]->ForeColor(), colour);
    info->Advance();
    EXPECT_EQ(info->GameIndex(), 4);
}

TEST_F(GameInfoTest, NothingToShow)
{
    // No records: nothing changes, and paging does nothing.
    records.clear();
    auto info = make(GameInfo::Kind::Ticker);
    info->Advance();
    info->Page(GameInfo::NextGame);
    EXPECT_EQ(info->GameIndex(), 0);
    EXPECT_EQ(info->TimerTag(), "");
    EXPECT_TRUE(labels[2]->Caption().isEmpty());

    // A module without a game label: no game shows, paging and double-clicks do nothing.
    for (int i = 1; i <= 3; ++i) {
        records.append(boardGame(i));
    }
    // Without the 206 object with action 7, no label is found for the game: the index stays 0 and
    // label 1 stays empty.
    objects = {moduleObject(206, 1, 0), moduleObject(210, 7, 1)};
    info = make(GameInfo::Kind::Ticker);
    info->Advance();
    info->Page(GameInfo::PreviousGame);
    EXPECT_EQ(info->GameIndex(), 0);
    EXPECT_EQ(info->InfoLabelIndex(), 0);
    EXPECT_EQ(info->TimerTag(), "");
    EXPECT_TRUE(labels[1]->Caption().isEmpty());
}

TEST_F(GameInfoTest, DoubleClickOpensTheShownGamesPage)
{
    auto info = make(GameInfo::Kind::Ticker);
    // Nothing is shown yet, so a double-click opens nothing.
    info->DoubleClick("Reference=2");
    EXPECT_TRUE(opened.isEmpty()); // no game shown yet

    // After two advances game 2 is shown, so the page uses the game number of records[1].
    records[1].GameNum = 4711;
    info->Advance();
    info->Advance();
    struct Case
    {
        const char* tag;
        bool opens;
    };
    // The tag's Reference key is found among ';'-separated pairs without regard to case, and it
    // must equal the info label's index, 2. Any other value, a non-number or an empty tag opens
    // nothing.
    const Case cases[] = {
        {"Reference=2", true},  {"Parent=0;reference=2", true}, {"Reference=3", false}, // another label
        {"Reference=9", false}, {"Reference=x", false},         {"", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        info->DoubleClick(c.tag);
        // The page URL is DK_WB with gid set to the game number and fixed tck and gtype values of
        // 1.
        EXPECT_EQ(opened, c.opens ? QStringList{"http://book.example/lines.asp?gid=4711&tck=1&gtype=1"} : QStringList{})
            << c.tag;
    }
    // The record at the shown position when the double-click comes; none there, nothing opens.
    records = records.mid(0, 1);
    opened.clear();
    info->DoubleClick("Reference=2");
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
