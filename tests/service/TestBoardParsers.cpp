/*
 * Checks ParseBoard and ParseLinesChanges, which turn the rows of a SOAP result document into
 * BoardGame and LineChange records, and FindOrAddTeamSlot, which finds or adds a side's slot. The
 * helpers board and lines wrap the given rows in the named result element through
 * SoapFixtures::resultDocument and pass the document's address to the parser. The tests establish
 * several rules: attribute and element names match in any case; missing attributes take defaults;
 * one value that fails to convert empties the whole result. For line changes, each row starts from
 * the record before it.
 */
#include "BoardParsers.h"

#include "SoapFixtures.h"

#include <gtest/gtest.h>

using SoapFixtures::resultDocument;

namespace {

// Rows sit inside a Board element under getBoardResult.
QList<BoardGame> board(const QString& rows)
{
    const XmlDocument doc = resultDocument("getBoardResult", "<Board>" + rows + "</Board>");
    return ParseBoard(&doc);
}

// Rows sit inside a root element under GetLinesChangesResult.
QList<LineChange> lines(const QString& rows)
{
    const XmlDocument doc = resultDocument("GetLinesChangesResult", "<root>" + rows + "</root>");
    return ParseLinesChanges(&doc);
}

TEST(ParseBoard, ReadsEveryAttributeAndClearsEachRow)
{
    // The lowercase gamenum still matches, the unknown Other attribute is ignored, and the XML
    // comment between the rows yields no record.
    const auto games = board("<Game gamenum='101' Sport='Football' League='NFL' LeagueName='National'"
                             " Comments='c' GameDate='2024-09-14T19:30:00' GameTime='2024-09-14T19:30:00'"
                             " TimeLeft='125' ScheduleText='Week 2' Other='x'/>"
                             "<!-- a comment is no row -->"
                             "<Game GameNum='102' GameDate='9/15/2024'/>");
    ASSERT_EQ(games.size(), 2);
    const BoardGame& g = games[0];
    EXPECT_EQ(g.GameNum, 101);
    EXPECT_EQ(g.Sport, "Football");
    EXPECT_EQ(g.League, "NFL");
    EXPECT_EQ(g.LeagueName, "National");
    EXPECT_EQ(g.Comments, "c");
    // GameDate keeps only the date, at midnight UTC, although the text carries 19:30; GameTime
    // keeps only the time of day from the same kind of text.
    EXPECT_EQ(g.GameDate, QDateTime(QDate(2024, 9, 14), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(g.GameTime, QTime(19, 30));
    EXPECT_EQ(g.TimeLeft, 125);
    EXPECT_EQ(g.ScheduleText, "Week 2");

    const BoardGame& next = games[1];
    EXPECT_EQ(next.GameNum, 102);
    // The second row uses the month/day/year form.
    EXPECT_EQ(next.GameDate, QDateTime(QDate(2024, 9, 15), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(next.GameTime, QTime(0, 0));
    // Missing attributes take defaults: League becomes "0", the other texts stay empty and numbers
    // stay 0. Nothing carries over from the first row, unlike line changes.
    EXPECT_EQ(next.League, "0");
    EXPECT_EQ(next.Sport, QString());
    EXPECT_EQ(next.LeagueName, QString());
    EXPECT_EQ(next.TimeLeft, 0);
}

TEST(ParseBoard, SoccerLeagueDependsOnTheSportReadSoFar)
{
    struct Case
    {
        const char* attributes;
        const char* leagueName;
    };
    // SoccerLeague sets LeagueName only when the row has already given Sport as "soccer" in any
    // case, and a LeagueName after it does not undo that. A Sport given later, no Sport at all, or
    // "Soccer " with a trailing space leaves SoccerLeague ignored.
    const Case cases[] = {
        {"Sport='soccer' LeagueName='Other' SoccerLeague='Serie A'", "Serie A"},
        {"Sport='Soccer' SoccerLeague='Serie A' LeagueName='Other'", "Serie A"},
        {"LeagueName='Other' SoccerLeague='Serie A' Sport='Soccer'", "Other"},
        {"SoccerLeague='Serie A' Sport='Soccer'", ""},
        {"Sport='Football' SoccerLeague='Serie A' LeagueName='NFL'", "NFL"},
        {"Sport='Soccer ' LeagueName='Other' SoccerLeague='Serie A'", "Other"},
    };
    for (const Case& c : cases) {
        const auto games = board(QStringLiteral("<Game %1/>").arg(QLatin1String(c.attributes)));
        ASSERT_EQ(games.size(), 1) << c.attributes;
        EXPECT_EQ(games[0].LeagueName, QLatin1String(c.leagueName)) << c.attributes;
    }
}

TEST(ParseBoard, NamesMatchAsCaseInsensitiveTextCompareDoes)
{
    // U+017F (long s) folds to "s", a dotless i to no ASCII letter; values outside ASCII are
    // kept whole, also when a later row repeats them.
    struct Case
    {
        const char* row;
        const char* sport;
        const char* league;
    };
    // The last case uses near-miss names, so neither field is read: Sport stays empty and League
    // keeps its default "0".
    const Case cases[] = {
        {"<Game SPORT='Golf' league='PGA'/>", "Golf", "PGA"},
        {"<Game \u017Fport='Golf' League='\u00E9t\u00E9'/>", "Golf", "\u00E9t\u00E9"},
        {"<Game Sport='\u00E9t\u00E9' League='\u00E9t\u00E9'/>", "\u00E9t\u00E9", "\u00E9t\u00E9"},
        {"<Game Sports='Golf' T\u0131meLeft='x' Leagu='x'/>", "", "0"},
    };
    for (const Case& c : cases) {
        // Each row is parsed twice in one board, so a value kept from the first row must still
        // come out whole on the second.
        const auto games = board(QString::fromUtf8(c.row) + QString::fromUtf8(c.row));
        ASSERT_EQ(games.size(), 2) << c.row;
        for (const BoardGame& g : games) {
            EXPECT_EQ(g.Sport, QString::fromUtf8(c.sport)) << c.row;
            EXPECT_EQ(g.League, QString::fromUtf8(c.league)) << c.row;
        }
    }
}

TEST(ParseBoard, AValueThatDoesNotConvertEmptiesTheBoard)
{
    const char* const rows[] = {
        "<Game GameNum='x'/>",           "<Game TimeLeft=''/>",      "<Game GameNum='3000000000'/>",
        "<Game GameDate='2024-13-01'/>", "<Game GameTime='25:00'/>", "<Game GameDate='tomorrow'/>",
    };
    for (const char* row : rows) {
        // Each bad row follows a valid one, so an empty result shows that a failure also discards
        // rows already read. The bad values are letters, an empty number, 3000000000 beyond 32
        // bits, month 13, hour 25 and a word as a date.
        EXPECT_TRUE(board(QStringLiteral("<Game GameNum='1'/>") + QLatin1String(row)).isEmpty()) << row;
    }
}

TEST(ParseLinesChanges, RowsRepeatWhatTheyDoNotCarry)
{
    const auto result = lines("<row GameNum='7' Sport='NFL' GameDateTime='2024-09-14T19:30:00' TotalPoints='44.5'"
                              " OverMoney='-110' UnderMoney='-105' AwayNSS='101' AwayTeam=' Bears ' AwaySpread='3.5'"
                              " AwayJuice='-110' AwayMoney='150' HomeNSS='102' HomeTeam='Lions' HomeSpread='-3.5'"
                              " HomeJuice='-105' HomeMoney='-170' LastPSChange='5' LastMLChange='6' LastTTChange='7'/>"
                              "<row GameNum='8' HomeSpread='-4'/>");
    ASSERT_EQ(result.size(), 2);
    const LineChange& first = result[0];
    EXPECT_EQ(first.GameNum, 7);
    EXPECT_EQ(first.Sport, "NFL");
    EXPECT_EQ(first.GameDateTime, QDateTime(QDate(2024, 9, 14), QTime(19, 30), Qt::UTC));
    EXPECT_FLOAT_EQ(first.TotalPoints, 44.5f);
    EXPECT_EQ(first.OverMoney, -110);
    EXPECT_EQ(first.UnderMoney, -105);
    EXPECT_EQ(first.LastPSChange, 5);
    EXPECT_EQ(first.LastMLChange, 6);
    EXPECT_EQ(first.LastTTChange, 7);
    EXPECT_TRUE(first.HasSpread && first.HasMoney && first.HasTotal);
    ASSERT_EQ(first.Teams.size(), 2);
    EXPECT_EQ(first.Teams[0].Key, "Away");
    EXPECT_EQ(first.Teams[0].NSS, "101");
    // Team names are trimmed: " Bears " becomes "Bears". NSS stays text.
    EXPECT_EQ(first.Teams[0].Team, "Bears");
    EXPECT_FLOAT_EQ(first.Teams[0].Spread, 3.5f);
    EXPECT_EQ(first.Teams[0].Juice, -110);
    EXPECT_EQ(first.Teams[0].Money, 150);
    EXPECT_EQ(first.Teams[1].Key, "Home");
    EXPECT_FLOAT_EQ(first.Teams[1].Spread, -3.5f);
    EXPECT_EQ(first.Teams[1].Money, -170);

    // The second row changes only the game and one spread; the first record keeps its own sides.
    const LineChange& second = result[1];
    EXPECT_EQ(second.GameNum, 8);
    EXPECT_EQ(second.Sport, "NFL");
    EXPECT_FLOAT_EQ(second.TotalPoints, 44.5f);
    EXPECT_EQ(second.LastMLChange, 6);
    EXPECT_TRUE(second.HasMoney);
    ASSERT_EQ(second.Teams.size(), 2);
    EXPECT_EQ(second.Teams[0].Money, 150);
    EXPECT_EQ(second.Teams[1].Money, -170);
    EXPECT_FLOAT_EQ(second.Teams[1].Spread, -4.0f);
    // The first record still holds -3.5 after the second row changed that spread, so each row
    // works on its own copy of the sides.
    EXPECT_FLOAT_EQ(first.Teams[1].Spread, -3.5f);
}

TEST(ParseLinesChanges, FlagsStaySetOnceARowSetThem)
{
    const auto result = lines("<row GameNum='1'/><row HomeMoney='120'/><row GameNum='2'/>"
                              "<row AwaySpread='1'/><row TotalPoints='40'/>");
    ASSERT_EQ(result.size(), 5);
    // Row 3 starts a new game, yet it keeps HasMoney from row 2; each flag is only ever turned on,
    // never cleared.
    const bool expected[5][3] = {
        {false, false, false}, {false, true, false}, {false, true, false}, {true, true, false}, {true, true, true}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(result[i].HasSpread, expected[i][0]) << i;
        EXPECT_EQ(result[i].HasMoney, expected[i][1]) << i;
        EXPECT_EQ(result[i].HasTotal, expected[i][2]) << i;
    }
}

TEST(ParseLinesChanges, LastChangeValuesThatDoNotConvertReadAs500)
{
    struct Case
    {
        const char* value;
        int16_t minutes;
    };
    // Values that fail to convert or fall outside 16 bits read as 500. Halves round to even (7.5
    // gives 8, 6.5 gives 6), and surrounding spaces are dropped.
    const Case cases[] = {{"abc", 500}, {"", 500},    {"40000", 500}, {"-40000", 500}, {"7.5", 8},
                          {"6.5", 6},   {" 12 ", 12}, {"-3", -3},     {"32767", 32767}};
    // Pointers to members run every case against all three fields, and the attribute names are
    // spelled in three different cases.
    const std::pair<const char*, int16_t LineChange::*> attributes[] = {{"LastPSChange", &LineChange::LastPSChange},
                                                                        {"lastmlchange", &LineChange::LastMLChange},
                                                                        {"LASTTTCHANGE", &LineChange::LastTTChange}};
    for (const auto& [attribute, field] : attributes) {
        for (const Case& c : cases) {
            const auto result = lines(
                QStringLiteral("<row GameNum='1' %1='%2'/>").arg(QLatin1String(attribute), QLatin1String(c.value)));
            ASSERT_EQ(result.size(), 1) << attribute << " " << c.value;
            EXPECT_EQ(result[0].*field, c.minutes) << attribute << " " << c.value;
        }
    }
}

TEST(ParseLinesChanges, RotationNumbersBlankOrPlaceholderBecomeTheSidePosition)
{
    struct Case
    {
        const char* attributes;
        const char* away;
        const char* home;
    };
    // Empty or blank values and the number in the first case become the side's position in the
    // row, counted from 1 in order of first appearance, so Home listed first gets "1". Surrounding
    // spaces stop both rules and are kept. A side with no NSS attribute has an empty NSS.
    const Case cases[] = {
        {"AwayNSS='   ' HomeNSS='1246576928'", "1", "2"},
        {"HomeNSS='' AwayNSS=''", "2", "1"},
        {"AwayNSS=' 901 ' HomeNSS=' 1246576928'", " 901 ", " 1246576928"},
        {"AwayNSS='901' HomeTeam='Lions'", "901", ""},
    };
    for (const Case& c : cases) {
        const auto result = lines(QStringLiteral("<row %1/>").arg(QLatin1String(c.attributes)));
        ASSERT_EQ(result.size(), 1) << c.attributes;
        const auto& teams = result[0].Teams;
        // The away side is located by Key, because sides are stored in the order their attributes
        // first appear.
        const qsizetype away = teams[0].Key == "Away" ? 0 : 1;
        ASSERT_EQ(teams.size(), 2) << c.attributes;
        EXPECT_EQ(teams[away].NSS, QLatin1String(c.away)) << c.attributes;
        EXPECT_EQ(teams[1 - away].NSS, QLatin1String(c.home)) << c.attributes;
    }
}

TEST(ParseLinesChanges, SidesAreKeyedByTheirFirstFourLettersInAnyCase)
{
    const auto result = lines("<row homemoney='-120' awayteam=' Bears ' AwaySpread='2.5' HOMEjuice='-110'/>");
    ASSERT_EQ(result.size(), 1);
    const auto& teams = result[0].Teams;
    ASSERT_EQ(teams.size(), 2);
    // Slots follow first appearance, but Key ends up spelled as the side's last attribute:
    // HOMEjuice gives "HOME" and AwaySpread gives "Away".
    EXPECT_EQ(teams[0].Key, "HOME");
    EXPECT_EQ(teams[0].Money, -120);
    EXPECT_EQ(teams[0].Juice, -110);
    EXPECT_EQ(teams[1].Key, "Away");
    EXPECT_EQ(teams[1].Team, "Bears");
    EXPECT_FLOAT_EQ(teams[1].Spread, 2.5f);
}

TEST(ParseLinesChanges, OnlyRowElementsAreRows)
{
    // Element names match in any case, so ROW counts, while game is skipped.
    const auto result = lines("<row GameNum='1'/><game GameNum='2'/><ROW GameNum='3'/>");
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].GameNum, 1);
    EXPECT_EQ(result[1].GameNum, 3);
}

TEST(ParseLinesChanges, AValueThatDoesNotConvertEmptiesTheResult)
{
    // Bad values: letters, an empty spread, 1e10 beyond 32 bits, a comma inside a number,
    // September 31 and 1e39 beyond the float range.
    const char* const rows[] = {
        "<row TotalPoints='x'/>",    "<row AwaySpread=''/>",   "<row HomeMoney='1e10'/>",
        "<row AwayJuice='-1,10'/>",  "<row OverMoney='abc'/>", "<row GameDateTime='9/31/2024'/>",
        "<row TotalPoints='1e39'/>",
    };
    for (const char* row : rows) {
        EXPECT_TRUE(lines(QStringLiteral("<row GameNum='1'/>") + QLatin1String(row)).isEmpty()) << row;
    }
}

TEST(FindOrAddTeamSlot, FindsByKeyInAnyCaseOrAppendsAnEmptySide)
{
    QList<TeamLine> teams;
    // The lookup ignores case; on a miss, an empty slot is appended and its index returned.
    EXPECT_EQ(FindOrAddTeamSlot(teams, u"Away"), 0);
    ASSERT_EQ(teams.size(), 1);
    EXPECT_EQ(teams[0].Key, QString()); // the caller sets it
    teams[0].Key = "Away";
    EXPECT_EQ(FindOrAddTeamSlot(teams, u"AWAY"), 0);
    EXPECT_EQ(FindOrAddTeamSlot(teams, u"Home"), 1);
    EXPECT_EQ(teams.size(), 2);
}

} // namespace
