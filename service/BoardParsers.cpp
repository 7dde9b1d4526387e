/*
 * Turns two XML service results into lists: getBoardResult children into BoardGame rows and
 * GetLinesChangesResult "row" elements into LineChange rows. Each parser walks the container's
 * children, matches each attribute name against a fixed table with NameLookup and converts its
 * value with the Conversions helpers. A value that fails to convert, or more than kMaxResultRows
 * rows, makes the whole result empty. Memory keeps each converted text for the length of one
 * parse, and window messages are pumped for every row and attribute. The public wrappers turn any
 * exception into an empty list.
 */
#include "BoardParsers.h"

#include "Conversions.h"
#include "Pump.h"
#include "ResultContainer.h"
#include "XmlDocument.h"

#include <QHash>

#include <algorithm>

namespace {

using namespace Conversions;

// None marks a name not in the table, which is skipped; Away and Home names share one value and
// are told apart by the name itself.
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

// Rows carry their attributes in one order, so the entry after the last one found is tried
// first. The names differ in any case, so no order of tries changes what is found.
template <qsizetype N>
class NameLookup
{
public:
    explicit NameLookup(const Name (&names)[N]) : m_names(names) {}

    Attribute find(const ServedText& name)
    {
        for (qsizetype k = 0; k < N; ++k) {
            // After "Sport" (index 1) is found, the next search starts at "League" (index 2), so a
            // row in table order costs one compare per attribute; a miss tries all N entries once.
            const qsizetype i = (m_next + k) % N;
            const Name& n = m_names[i];
            // The length test spares most compares; these run for every attribute.
            if (n.text.size() == name.size() && SameServedName(name, n.text)) {
                m_next = (i + 1) % N;
                return n.attribute;
            }
        }
        return Attribute::None;
    }

private:
    // Refers to a constant table that outlives the lookup.
    const Name (&m_names)[N];
    qsizetype m_next = 0;
};

// LeagueName and SoccerLeague both fill LeagueName; the sport read so far picks which one counts.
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

// What one parse has made of each served text, found by the served bytes: rows repeat few
// distinct dates, sports, leagues and schedule texts, and a text seen before is neither widened
// nor converted nor copied again (rows share the kept strings).
template <typename Value>
class Remembered
{
public:
    template <typename Convert>
    Value get(const ServedText& text, Convert convert)
    {
        const QByteArrayView utf8 = text.utf8();
        // The raw key borrows the served bytes for the lookup only, so a hit copies nothing.
        const auto it = m_values.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
        if (it != m_values.cend()) {
            return *it;
        }
        // Only a miss copies the bytes and runs the conversion.
        return *m_values.insert(utf8.toByteArray(), convert(text.view()));
    }

private:
    QHash<QByteArray, Value> m_values;
};

// Dates, date parts and time parts have separate caches because the same bytes convert differently
// under each converter.
struct Memory
{
    Remembered<QString> texts;
    Remembered<std::optional<QDateTime>> dateTimes;
    Remembered<std::optional<QDateTime>> dateParts;
    Remembered<std::optional<QTime>> timeParts;

    QString text(const ServedText& served)
    {
        return texts.get(served, [](QStringView text) { return text.toString(); });
    }
};

// Stores one board attribute; false when its value does not convert.
bool readBoardAttribute(BoardGame& game, Memory& memory, Attribute attribute, const ServedText& served)
{
    switch (attribute) {
    case Attribute::GameNum:
        return store(toWholeNumber(served.view()), game.GameNum);
    case Attribute::TimeLeft:
        return store(toWholeNumber(served.view()), game.TimeLeft);
    case Attribute::Sport:
        game.Sport = memory.text(served);
        break;
    case Attribute::League:
        game.League = memory.text(served);
        break;
    // Decided on the sport read so far: a "Sport" after the league attributes is not seen.
    case Attribute::LeagueName:
        if (game.Sport.compare(u"Soccer", Qt::CaseInsensitive) != 0) {
            game.LeagueName = memory.text(served);
        }
        break;
    case Attribute::SoccerLeague:
        if (game.Sport.compare(u"Soccer", Qt::CaseInsensitive) == 0) {
            game.LeagueName = memory.text(served);
        }
        break;
    case Attribute::Comments:
        game.Comments = memory.text(served);
        break;
    case Attribute::GameDate:
        return store(memory.dateParts.get(served, toDatePart), game.GameDate);
    case Attribute::GameTime:
        return store(memory.timeParts.get(served, toTimePart), game.GameTime);
    case Attribute::ScheduleText:
        game.ScheduleText = memory.text(served);
        break;
    // Line-change attributes never reach here: the board table has none.
    default:
        break;
    }
    return true;
}

QList<BoardGame> parseBoard(const XmlDocument* Document)
{
    const XmlNode container = FindResultContainer(Document, QLatin1StringView("getBoardResult"));
    QList<BoardGame> result;
    // The reserve is capped so a huge container cannot demand a huge allocation.
    result.reserve(std::min(container.childCount(), kMaxResultRows));
    Memory memory;
    NameLookup names(kBoardNames);
    // The vector and the two served texts are reused for every attribute, keeping their buffers
    // between rows.
    std::vector<XmlAttributeText> attributes;
    ServedText name;
    ServedText value;
    for (XmlNode row = container.firstChild(); !row.isNull(); row = row.nextSibling()) {
        Pump::pumpMessages();
        // Text and other non-element children are skipped and do not count towards the row limit.
        if (!IsElementNode(row)) {
            continue;
        }
        // A fresh game per row: unlike line changes, board fields do not carry over.
        BoardGame game;
        row.attributeTexts(attributes);
        for (const XmlAttributeText& attribute : attributes) {
            Pump::pumpMessages();
            name.assign(attribute.name);
            const Attribute known = names.find(name);
            if (known == Attribute::None) {
                continue;
            }
            value.assign(attribute.value);
            if (!readBoardAttribute(game, memory, known, value)) {
                return {};
            }
        }
        // Checked before appending, so kMaxResultRows rows are kept and one more element row
        // empties the result.
        if (result.size() >= kMaxResultRows) {
            return {};
        }
        result.append(std::move(game));
    }
    return result;
}

// A minutes-since-change value; one that is not a small whole number reads as 500.
int16_t minutesSinceChange(QStringView value)
{
    // "12" reads as 12; "abc" or a value too big for 16 bits reads as 500.
    return toSmallWholeNumber(value).value_or(int16_t(500));
}

// As trimSpaces, on the served text before it is kept.
QStringView withoutSpaces(QStringView text)
{
    // Only the space character is removed, not tabs; the result views the same text, so nothing is
    // copied.
    while (!text.isEmpty() && text.front() == u' ') {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && text.back() == u' ') {
        text.chop(1);
    }
    return text;
}

bool readSideAttribute(LineChange& line, Attribute field, QStringView name, QStringView value)
{
    // The table's side names all start with "Away" or "Home", so "AwaySpread" gives the key
    // "Away".
    const QStringView key = name.first(4);
    const qsizetype slot = FindOrAddTeamSlot(line.Teams, key);
    TeamLine& side = line.Teams[slot];
    // Lookup ignores case, so "AWAY" finds "Away"; the key is rewritten only when its spelling
    // differs.
    if (side.Key != key) {
        side.Key = key.toString();
    }
    switch (field) {
    case Attribute::NSS: {
        const bool placeholder = withoutSpaces(value).isEmpty() || value == u"1246576928";
        // The first side served gets "1", the second "2".
        side.NSS = placeholder ? QString::number(slot + 1) : value.toString();
        break;
    }
    case Attribute::Team:
        side.Team = withoutSpaces(value).toString();
        break;
    case Attribute::Spread:
        line.HasSpread = true;
        return store(toSingle(value), side.Spread);
    case Attribute::Juice:
        return store(toWholeNumber(value), side.Juice);
    // Only Money reaches here.
    default:
        line.HasMoney = true;
        return store(toWholeNumber(value), side.Money);
    }
    return true;
}

// Stores one line-change attribute; false when its value does not convert.
bool readLineAttribute(LineChange& line, Memory& memory, Attribute attribute, const ServedText& name,
                       const ServedText& served)
{
    switch (attribute) {
    case Attribute::GameNum:
        return store(toWholeNumber(served.view()), line.GameNum);
    case Attribute::Sport:
        line.Sport = memory.text(served);
        break;
    case Attribute::League:
        line.League = memory.text(served);
        break;
    case Attribute::GameDateTime:
        return store(memory.dateTimes.get(served, toDateTime), line.GameDateTime);
    case Attribute::TotalPoints:
        // The Has flags are never cleared, so once a row sets one, every later row keeps it.
        line.HasTotal = true;
        return store(toSingle(served.view()), line.TotalPoints);
    case Attribute::OverMoney:
        return store(toWholeNumber(served.view()), line.OverMoney);
    case Attribute::UnderMoney:
        return store(toWholeNumber(served.view()), line.UnderMoney);
    case Attribute::LastPSChange:
        // These never fail: an unreadable value becomes 500.
        line.LastPSChange = minutesSinceChange(served.view());
        break;
    case Attribute::LastMLChange:
        line.LastMLChange = minutesSinceChange(served.view());
        break;
    case Attribute::LastTTChange:
        line.LastTTChange = minutesSinceChange(served.view());
        break;
    case Attribute::NSS:
    case Attribute::Team:
    case Attribute::Spread:
    case Attribute::Juice:
    case Attribute::Money:
        // The name goes along so the side can be found from its first four letters.
        return readSideAttribute(line, attribute, name.view(), served.view());
    default:
        break;
    }
    return true;
}

QList<LineChange> parseLinesChanges(const XmlDocument* Document)
{
    const XmlNode container = FindResultContainer(Document, QLatin1StringView("GetLinesChangesResult"));
    QList<LineChange> result;
    result.reserve(std::min(container.childCount(), kMaxResultRows));
    Memory memory;
    // Not cleared between rows: the service sends only what changed since the previous row.
    LineChange line;
    NameLookup names(kLineNames);
    std::vector<XmlAttributeText> attributes;
    ServedText name;
    ServedText value;
    for (XmlNode row = container.firstChild(); !row.isNull(); row = row.nextSibling()) {
        Pump::pumpMessages();
        // Children not named "row" are skipped and not counted.
        if (!SameServedName(row.nameUtf8(), QLatin1StringView("row"))) {
            continue;
        }
        row.attributeTexts(attributes);
        for (const XmlAttributeText& attribute : attributes) {
            Pump::pumpMessages();
            name.assign(attribute.name);
            const Attribute known = names.find(name);
            if (known == Attribute::None) {
                continue;
            }
            value.assign(attribute.value);
            if (!readLineAttribute(line, memory, known, name, value)) {
                return {};
            }
        }
        if (result.size() >= kMaxResultRows) {
            return {};
        }
        // Each appended entry is a snapshot; a later row's changes leave the entries already
        // appended as they were.
        result.append(line);
    }
    return result;
}

} // namespace

QList<BoardGame> ParseBoard(const XmlDocument* Document)
{
    // Any exception, from parsing or from a handler run while pumping, becomes an empty list.
    try {
        return parseBoard(Document);
    } catch (...) {
        // A failure inside a pumped handler must not reach the worker's callback either.
        return {};
    }
}

QList<LineChange> ParseLinesChanges(const XmlDocument* Document)
{
    // Same as ParseBoard: any exception becomes an empty list.
    try {
        return parseLinesChanges(Document);
    } catch (...) {
        return {};
    }
}

qsizetype FindOrAddTeamSlot(QList<TeamLine>& Teams, QStringView Key)
{
    // A linear search ignoring case: with an empty list "Away" gives 0, then "Home" gives 1 and
    // "HOME" gives 1 again.
    for (qsizetype i = 0; i < Teams.size(); ++i) {
        if (Teams[i].Key.compare(Key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    // The new side has an empty Key; the caller sets it.
    Teams.append(TeamLine());
    return Teams.size() - 1;
}
