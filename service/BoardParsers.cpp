#include "BoardParsers.h"

#include "Conversions.h"
#include "Pump.h"
#include "ResultContainer.h"
#include "XmlDocument.h"

namespace {

using namespace Conversions;

enum class Attribute
{
    None,
    GameNum,
    Sport,
    League,
    LeagueName,
    SoccerLeague,
    Comments,
    GameDate,
    GameTime,
    TimeLeft,
    ScheduleText,
    GameDateTime,
    TotalPoints,
    OverMoney,
    UnderMoney,
    LastPSChange,
    LastMLChange,
    LastTTChange,
    NSS,
    Team,
    Spread,
    Juice,
    Money,
};

struct Name
{
    QLatin1StringView text;
    Attribute attribute;
};

template <qsizetype N>
Attribute lookup(const Name (&names)[N], QStringView name)
{
    for (const Name& n : names) {
        // The length test spares most case-insensitive compares; these run for every attribute.
        if (n.text.size() == name.size() && name.compare(n.text, Qt::CaseInsensitive) == 0) {
            return n.attribute;
        }
    }
    return Attribute::None;
}

constexpr Name kBoardNames[] = {
    {QLatin1StringView("GameNum"), Attribute::GameNum},
    {QLatin1StringView("Sport"), Attribute::Sport},
    {QLatin1StringView("League"), Attribute::League},
    {QLatin1StringView("LeagueName"), Attribute::LeagueName},
    {QLatin1StringView("SoccerLeague"), Attribute::SoccerLeague},
    {QLatin1StringView("Comments"), Attribute::Comments},
    {QLatin1StringView("GameDate"), Attribute::GameDate},
    {QLatin1StringView("GameTime"), Attribute::GameTime},
    {QLatin1StringView("TimeLeft"), Attribute::TimeLeft},
    {QLatin1StringView("ScheduleText"), Attribute::ScheduleText},
};

// Side attributes are the side's key ("Away", "Home") followed by the field.
constexpr Name kLineNames[] = {
    {QLatin1StringView("GameNum"), Attribute::GameNum},
    {QLatin1StringView("Sport"), Attribute::Sport},
    {QLatin1StringView("League"), Attribute::League},
    {QLatin1StringView("GameDateTime"), Attribute::GameDateTime},
    {QLatin1StringView("TotalPoints"), Attribute::TotalPoints},
    {QLatin1StringView("OverMoney"), Attribute::OverMoney},
    {QLatin1StringView("UnderMoney"), Attribute::UnderMoney},
    {QLatin1StringView("LastPSChange"), Attribute::LastPSChange},
    {QLatin1StringView("LastMLChange"), Attribute::LastMLChange},
    {QLatin1StringView("LastTTChange"), Attribute::LastTTChange},
    {QLatin1StringView("AwayNSS"), Attribute::NSS},
    {QLatin1StringView("HomeNSS"), Attribute::NSS},
    {QLatin1StringView("AwayTeam"), Attribute::Team},
    {QLatin1StringView("HomeTeam"), Attribute::Team},
    {QLatin1StringView("AwaySpread"), Attribute::Spread},
    {QLatin1StringView("HomeSpread"), Attribute::Spread},
    {QLatin1StringView("AwayJuice"), Attribute::Juice},
    {QLatin1StringView("HomeJuice"), Attribute::Juice},
    {QLatin1StringView("AwayMoney"), Attribute::Money},
    {QLatin1StringView("HomeMoney"), Attribute::Money},
};

// Stores one board attribute; false when its value does not convert.
bool readBoardAttribute(BoardGame& game, DateCache& dates, const QString& name, const QString& value)
{
    switch (lookup(kBoardNames, name)) {
    case Attribute::GameNum:
        return store(toWholeNumber(value), game.GameNum);
    case Attribute::TimeLeft:
        return store(toWholeNumber(value), game.TimeLeft);
    case Attribute::Sport:
        game.Sport = value;
        break;
    case Attribute::League:
        game.League = value;
        break;
    // Decided on the sport read so far: a "Sport" after the league attributes is not seen.
    case Attribute::LeagueName:
        if (game.Sport.compare(u"Soccer", Qt::CaseInsensitive) != 0) {
            game.LeagueName = value;
        }
        break;
    case Attribute::SoccerLeague:
        if (game.Sport.compare(u"Soccer", Qt::CaseInsensitive) == 0) {
            game.LeagueName = value;
        }
        break;
    case Attribute::Comments:
        game.Comments = value;
        break;
    case Attribute::GameDate:
        return store(dates.datePart(value), game.GameDate);
    case Attribute::GameTime:
        return store(toTimePart(value), game.GameTime);
    case Attribute::ScheduleText:
        game.ScheduleText = value;
        break;
    default:
        break;
    }
    return true;
}

QList<BoardGame> parseBoard(const XmlDocument* Document)
{
    const XmlNode container = FindResultContainer(Document, QLatin1StringView("getBoardResult"));
    QList<BoardGame> result;
    DateCache dates;
    for (XmlNode row = container.firstChild(); !row.isNull(); row = row.nextSibling()) {
        Pump::pumpMessages();
        if (!IsElementNode(row)) {
            continue;
        }
        BoardGame game;
        for (const XmlNode& attribute : row.attributes()) {
            Pump::pumpMessages();
            if (!readBoardAttribute(game, dates, attribute.nodeName(), attribute.nodeValue())) {
                return {};
            }
        }
        if (result.size() >= kMaxResultRows) {
            return {};
        }
        result.append(game);
    }
    return result;
}

// A minutes-since-change value; one that is not a small whole number reads as 500.
int16_t minutesSinceChange(const QString& value)
{
    return toSmallWholeNumber(value).value_or(int16_t(500));
}

bool readSideAttribute(LineChange& line, Attribute field, const QString& name, const QString& value)
{
    const QStringView key = QStringView(name).first(4);
    const qsizetype slot = FindOrAddTeamSlot(line.Teams, key);
    TeamLine& side = line.Teams[slot];
    if (side.Key != key) {
        side.Key = key.toString();
    }
    switch (field) {
    case Attribute::NSS: {
        const bool placeholder = trimSpaces(value).isEmpty() || value == u"1246576928";
        side.NSS = placeholder ? QString::number(slot + 1) : value;
        break;
    }
    case Attribute::Team:
        side.Team = trimSpaces(value);
        break;
    case Attribute::Spread:
        line.HasSpread = true;
        return store(toSingle(value), side.Spread);
    case Attribute::Juice:
        return store(toWholeNumber(value), side.Juice);
    default:
        line.HasMoney = true;
        return store(toWholeNumber(value), side.Money);
    }
    return true;
}

// Stores one line-change attribute; false when its value does not convert.
bool readLineAttribute(LineChange& line, DateCache& dates, const QString& name, const QString& value)
{
    const Attribute attribute = lookup(kLineNames, name);
    switch (attribute) {
    case Attribute::GameNum:
        return store(toWholeNumber(value), line.GameNum);
    case Attribute::Sport:
        line.Sport = value;
        break;
    case Attribute::League:
        line.League = value;
        break;
    case Attribute::GameDateTime:
        return store(dates.dateTime(value), line.GameDateTime);
    case Attribute::TotalPoints:
        line.HasTotal = true;
        return store(toSingle(value), line.TotalPoints);
    case Attribute::OverMoney:
        return store(toWholeNumber(value), line.OverMoney);
    case Attribute::UnderMoney:
        return store(toWholeNumber(value), line.UnderMoney);
    case Attribute::LastPSChange:
        line.LastPSChange = minutesSinceChange(value);
        break;
    case Attribute::LastMLChange:
        line.LastMLChange = minutesSinceChange(value);
        break;
    case Attribute::LastTTChange:
        line.LastTTChange = minutesSinceChange(value);
        break;
    case Attribute::NSS:
    case Attribute::Team:
    case Attribute::Spread:
    case Attribute::Juice:
    case Attribute::Money:
        return readSideAttribute(line, attribute, name, value);
    default:
        break;
    }
    return true;
}

QList<LineChange> parseLinesChanges(const XmlDocument* Document)
{
    const XmlNode container = FindResultContainer(Document, QLatin1StringView("GetLinesChangesResult"));
    QList<LineChange> result;
    DateCache dates;
    // Not cleared between rows: the service sends only what changed since the previous row.
    LineChange line;
    for (XmlNode row = container.firstChild(); !row.isNull(); row = row.nextSibling()) {
        Pump::pumpMessages();
        if (row.nodeName().compare(u"row", Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (const XmlNode& attribute : row.attributes()) {
            Pump::pumpMessages();
            if (!readLineAttribute(line, dates, attribute.nodeName(), attribute.nodeValue())) {
                return {};
            }
        }
        if (result.size() >= kMaxResultRows) {
            return {};
        }
        result.append(line);
    }
    return result;
}

} // namespace

QList<BoardGame> ParseBoard(const XmlDocument* Document)
{
    try {
        return parseBoard(Document);
    } catch (...) {
        // A failure inside a pumped handler must not reach the worker's callback either.
        return {};
    }
}

QList<LineChange> ParseLinesChanges(const XmlDocument* Document)
{
    try {
        return parseLinesChanges(Document);
    } catch (...) {
        return {};
    }
}

qsizetype FindOrAddTeamSlot(QList<TeamLine>& Teams, QStringView Key)
{
    for (qsizetype i = 0; i < Teams.size(); ++i) {
        if (Teams[i].Key.compare(Key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    Teams.append(TeamLine());
    return Teams.size() - 1;
}
