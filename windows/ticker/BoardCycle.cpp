/*
 * Drives the ticker window's board timer. Every tick moves the game label on, and the first tick
 * of each run of 60 also refreshes. A refresh finds the line-moves marquee line once, fetches the
 * board and the line changes with one criteria argument, and rebuilds that line from a copy of
 * gLines. Items for games no longer listed are removed, and games that moved get a new or updated
 * item coloured by level. The waits and the rebuild loops pump messages, so tmBoard_Timer and
 * refresh share a re-entry flag and a tick counter that keep a later tick from starting a second
 * refresh.
 */
#include "BoardCycle.h"

#include "ControlTags.h"
#include "Conversions.h"
#include "EndProgram.h"
#include "GameInfo.h"
#include "LineFormat.h"
#include "MsgScroller.h"
#include "Pump.h"
#include "Settings.h"
#include "SoundPlayer.h"
#include "WaitLoop.h"
#include "WebServiceWorker.h"
#include "mMain.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A move older than this many minutes is not shown.
constexpr int ShownMinutes = 20;

// Gives the side's NSS when it has one, otherwise its 1-based position, so an empty NSS at index 0
// gives "1"; callers pass only indexes inside Teams.
QString sideLabel(const LineChange& line, qsizetype index)
{
    const TeamLine& side = line.Teams.at(index);
    return side.NSS.isEmpty() ? QString::number(index + 1) : side.NSS;
}

// Builds the label plus the team name, for example NSS "501" and team "A" give "501 A".
QString sideName(const LineChange& line, qsizetype index)
{
    return sideLabel(line, index) + u' ' + line.Teams.at(index).Team;
}

// Lowers the level to 1 for a move of at most 5 minutes, to 2 for one of at most 10.
int lowered(int level, bool has, int minutes)
{
    // A line the row does not carry leaves the level as it is.
    if (!has) {
        return level;
    }
    if (minutes <= 5) {
        return 1;
    }
    // Level 1 stays 1, because a 6-to-10 minute move never raises a level another line already
    // lowered; traced, 3 with 7 minutes gives 2, 1 with 7 minutes stays 1, and 3 with 15 minutes
    // stays 3.
    if (minutes <= 10 && level >= 2) {
        return 2;
    }
    return level;
}

} // namespace

// Moves in the window description and the services; BoardBusy and game are held by reference only.
BoardCycle::BoardCycle(Window window, BusyFlag& BoardBusy, GameInfo& game, Services services)
    : m_window(std::move(window)), m_boardBusy(BoardBusy), m_game(game), m_services(std::move(services))
{}

BoardCycle::~BoardCycle() = default;

void BoardCycle::tmBoard_Timer()
{
    // The waits pump messages, so this timer's later ticks arrive while a refresh runs.
    if (m_inBoardTick) {
        return;
    }
    // The scope guard clears the flag on every way out of this method, including an exception
    // thrown from refresh or Advance.
    m_inBoardTick = true;
    const auto leave = qScopeGuard([this] { m_inBoardTick = false; });
    // The counter reaches 60 after sixty ticks with no refresh, and resetting it here makes ticks
    // 61, 121 and so on refresh; traced, the first tick finds 0, refreshes and leaves 1.
    if (m_boardTickCount == RefreshTicks) {
        m_boardTickCount = 0;
    }
    if (m_boardTickCount == 0) {
        refresh();
    }
    // Advance runs after any refresh, so on a refresh tick the label already reads the new gBoard;
    // the count then steps, leaving 1 after a refresh.
    m_game.Advance();
    ++m_boardTickCount;
}

QString BoardCycle::criteriaArgument(const QString& other, const QString& football)
{
    // Only this space test decides the joiner, and the strings go in untrimmed; traced, "A" and
    // "B" give "pCriteria~A Or B", while "  " and "B" give "pCriteria~  B".
    const bool both = !Conversions::trimSpaces(other).isEmpty() && !Conversions::trimSpaces(football).isEmpty();
    return QLatin1String("pCriteria~") + other + (both ? QLatin1String(" Or ") : QLatin1String()) + football;
}

int BoardCycle::level(const LineChange& line)
{
    // Each call keeps the smaller of the level and its move's bound, so their order does not
    // matter; a spread moved 8 minutes ago and a total moved 3 minutes ago give 3, then 2, then 1.
    int level = 3;
    level = lowered(level, line.HasSpread, line.LastPSChange);
    level = lowered(level, line.HasMoney, line.LastMLChange);
    level = lowered(level, line.HasTotal, line.LastTTChange);
    return level;
}

quint32 BoardCycle::levelColor(int level)
{
    switch (level) {
    case 1:
        return 0xFF; // red
    case 2:
        return 0xFFFF; // yellow
    // Any level other than 1 or 2 gets the blue value.
    default:
        return 0xF19000; // blue
    }
}

QString BoardCycle::itemText(const LineChange& line)
{
    // A row without sides names no game.
    if (line.Teams.isEmpty()) {
        return {};
    }
    // A line counts only when the row carries it and it moved within 20 minutes; an older move
    // drops out of the text even while the item stays on the line.
    const bool spread = line.HasSpread && line.LastPSChange <= ShownMinutes;
    const bool money = line.HasMoney && line.LastMLChange <= ShownMinutes;
    const bool total = line.HasTotal && line.LastTTChange <= ShownMinutes;
    QString text;
    if (spread || money) {
        // Each side writes its name, then "(spread juice)" when the spread counts and "(money)"
        // when the money line counts; sides are joined by " vs. ".
        for (qsizetype t = 0; t < line.Teams.size(); ++t) {
            const TeamLine& side = line.Teams.at(t);
            text = Conversions::trimSpaces(text + (t > 0 ? QLatin1String(" vs. ") : QLatin1String(" ")) +
                                           sideName(line, t));
            text += u' ';
            if (spread) {
                text += u'(' + FormatSpread(side.Spread) + u' ' + FormatMoneyLine(side.Juice) + u')';
            }
            if (money) {
                text += (spread ? QLatin1String(" (") : QLatin1String("(")) + FormatMoneyLine(side.Money) + u')';
            }
        }
    }
    if (total) {
        // With neither spread nor money shown, only the first two sides are named ahead of the
        // total; the over/under appears once per game.
        if (!spread && !money) {
            text = Conversions::trimSpaces(text) + u' ' + sideName(line, 0);
            if (line.Teams.size() >= 2) {
                text += QLatin1String(" vs. ") + sideName(line, 1);
            }
        }
        text = Conversions::trimSpaces(text) + QLatin1String(" (") + FormatHalfPoints(line.TotalPoints) +
               QLatin1String(" O ") + FormatMoneyLine(line.OverMoney) + QLatin1String(" U ") +
               FormatMoneyLine(line.UnderMoney) + u')';
    }
    return text;
}

void BoardCycle::refresh()
{
    lookUpLineMovesLine();
    // Both requests send the same argument, built from the criteria globals as they are now.
    const QString argument = criteriaArgument(gOtherCriteria, gFootballCriteria);
    request(QStringLiteral("Board"), QStringLiteral("getBoard"), argument);
    request(QStringLiteral("Lines"), QStringLiteral("getLinesChanges"), argument);
    // The bar form is rebuilt from the new records only when the window has one.
    if (m_window.Bar()) {
        m_window.boardToBarForm();
    }
    // Without a line-moves line the records are still fetched for the label and the board window.
    if (m_lineMovesLine != 0) {
        if (MsgScroller* line = m_window.marquee(m_lineMovesLine)) {
            rebuildLine(line);
        }
    }
    m_boardTickCount = 0;
}

void BoardCycle::lookUpLineMovesLine()
{
    // Once found, the index is kept for the cycle's lifetime; while none is found, each refresh
    // searches again.
    if (m_lineMovesLine != 0) {
        return;
    }
    const int k = ControlTags::findByAction(
        m_window.marqueeUBound(), [this](int k) { return m_window.marquee(k) ? m_window.marqueeTag(k) : QString(); },
        m_window.moduleObjects, LineMovesAction);
    // A candidate index counts only when it is positive and names a loaded line, and an unloaded
    // line offers an empty tag to the search.
    MsgScroller* line = k > 0 ? m_window.marquee(k) : nullptr;
    if (!line) {
        return;
    }
    m_lineMovesLine = k;
    // SpeedLine falls back to 2 when settingNumber yields nothing, and heldInSmall narrows the
    // value for setScrollSpeed.
    const int32_t speed =
        Conversions::settingNumber(ReadSetting(QStringLiteral("General"), QStringLiteral("SpeedLine"), 2)).value_or(2);
    line->setScrollSpeed(Conversions::heldInSmall(speed));
}

void BoardCycle::request(const QString& Caption, const QString& method, const QString& argument)
{
    // The matching global is replaced with the parse of nullptr before the call, so the records
    // from the last refresh never outlive it; any caption except "Board" resets gLines.
    if (Caption == QLatin1String("Board")) {
        gBoard = ParseBoard(nullptr);
    } else {
        gLines = ParseLinesChanges(nullptr);
    }
    RequestAndWait(m_services, m_window.form(), Caption, method, argument, m_boardBusy, gTimeOut);
}

void BoardCycle::rebuildLine(MsgScroller* Line)
{
    // The pumps below may run anything: a late callback replaces gLines, the line may go.
    const QList<LineChange> lines = gLines;
    const QPointer<MsgScroller> line(Line);

    // Items go only when their game has left the line-change list, however old their move.
    for (int position = line->ListCount(); position >= 1; --position) {
        Pump::pumpMessages();
        if (!line) {
            return;
        }
        const QString key = line->ItemData(position).toString();
        const auto gameNum = Conversions::toWholeNumber(QStringView(key).mid(1));
        const bool listed = gameNum && std::any_of(lines.begin(), lines.end(),
                                                   [&](const LineChange& row) { return row.GameNum == *gameNum; });
        if (!listed) {
            line->RemoveItem(key);
        }
    }

    // Only the first newly added level-1 item of one rebuild may play the voice.
    bool voicePlayed = false;
    for (const LineChange& row : lines) {
        Pump::pumpMessages();
        if (!line) {
            return;
        }
        if (row.LastPSChange > ShownMinutes && row.LastMLChange > ShownMinutes && row.LastTTChange > ShownMinutes) {
            continue; // an existing item keeps its colour
        }
        const QString key = QLatin1Char('G') + QString::number(row.GameNum);
        const int rowLevel = level(row);
        const QString text = itemText(row);
        // An existing item takes its level's new colour even when its text stays the same.
        if (line->FindKey(key)) {
            // Lines that moved again read anew in place.
            if (!Conversions::trimSpaces(text).isEmpty() && line->List(key) != text) {
                line->setList(key, text);
            }
            line->setItemColor(key, levelColor(rowLevel));
            continue;
        }
        line->AddItem(text, key);
        if (!line->FindKey(key)) {
            continue; // a blank text adds nothing
        }
        line->setItemColor(key, levelColor(rowLevel));
        // The voice needs level 1, sound on and the PlayLineMove setting true (default 1); later
        // rows that meet all of these stay silent.
        if (rowLevel != 1 || voicePlayed || !gSoundOn ||
            !Conversions::truthValue(ReadSetting(QStringLiteral("Alerts"), QStringLiteral("PlayLineMove"), 1))
                 .value_or(true)) {
            continue;
        }
        voicePlayed = true;
        // The first refresh's items move before the voice loads and plays, not after the last row.
        if (!line->Scroll()) {
            line->setScroll(true);
        }
        const auto voice =
            Conversions::settingNumber(ReadSetting(QStringLiteral("Alerts"), QStringLiteral("Voice"), 0));
        // Voice 0, a missing value or an unreadable one picks female.wav, and any other number
        // picks male.wav.
        SoundPlayer::playImage(voice.value_or(0) == 0 ? QStringLiteral("female.wav") : QStringLiteral("male.wav"));
    }
    // Scrolling ends up on only when the line still holds at least one item.
    line->setScroll(line->ListCount() >= 1);
}
