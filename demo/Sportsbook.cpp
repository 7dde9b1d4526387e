/*
 * Simulates a sportsbook in memory. A fixed table of leagues becomes a week of games with spreads,
 * money lines and totals, and each later look at the board replays random line moves for the time
 * that has passed. The constructor schedules the games from one seeded generator, then fills fixed
 * news, messages and promotions whose times are offsets from the start time. The public readers
 * take m_mutex. The board readers first call advance, which moves lines and rolls started games
 * forward a week, and then selected; neither of those locks, so both must run with the lock held.
 * Read marks and machine-to-serial pairings live in a set and hashes keyed by strings.
 */
#include "Sportsbook.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A league of the Sports page (and a few more), with what its games look like.
struct League
{
    // sport and league are copied into each game as they are. leagueName is what the game reports
    // as its league: for the soccer rows that is "Soccer", while soccerLeague carries the
    // competition.
    const char* sport;
    const char* league;
    const char* leagueName;
    const char* soccerLeague;
    const char* schedule;
    // Number of games scheduled for the league; each game uses two rotation numbers and two
    // entries of the team list.
    int games;
    QList<int> hours;  // usual starting hours, local time
    // When this is 1.5 or less the spread is not drawn but fixed at plus or minus this value, as
    // for the baseball, hockey and soccer rows.
    float spreadRange; // largest spread, in points
    // Totals are drawn between totalBase minus totalRange and totalBase plus totalRange, then
    // rounded to a half point; for the NFL row that is about 36 to 52.
    float totalBase;
    float totalRange;
    // Converts spread into money-line edge in moneyLines, e.g. 25 for the NFL row.
    int moneyPerPoint; // money-line cents per point of spread
    // Must hold at least two names. Game g pairs the team at index 2g modulo the list size with
    // the next one, so a list shorter than twice the game count repeats pairings, e.g. four teams
    // and three games give 0-1, 2-3, 0-1.
    QStringList teams;
};

// Built once, on the first call, and kept for the program's life. Its order fixes the order of
// rotation numbers, so the NFL games come first, from 101.
const QList<League>& leagues()
{
    static const QList<League> all = {
        {"Football",
         "NFL",
         "NFL",
         "",
         "Week 15",
         8,
         {13, 16, 20},
         10,
         44,
         8,
         25,
         {"Chicago", "Detroit", "Green Bay", "Minnesota", "Dallas", "Philadelphia", "New York", "Washington",
          "Kansas City", "Denver", "Las Vegas", "Los Angeles", "Buffalo", "Miami", "Pittsburgh", "Seattle"}},
        {"Football",
         "NCAA",
         "NCAA",
         "",
         "Bowl season",
         6,
         {12, 15, 19},
         14,
         52,
         10,
         20,
         {"Ohio State", "Michigan", "Alabama", "Georgia", "Texas", "Oklahoma", "Oregon", "Clemson", "Notre Dame",
          "Penn State", "Florida State", "Utah"}},
        {"Football",
         "Arena",
         "Arena",
         "",
         "Week 9",
         2,
         {19, 20},
         9,
         98,
         10,
         20,
         {"Orlando", "Tampa Bay", "Arizona", "Albany"}},
        {"Football",
         "Canadian",
         "Canadian",
         "",
         "Week 12",
         2,
         {19},
         7,
         49,
         6,
         25,
         {"Toronto", "Montreal", "Calgary", "Edmonton"}},
        {"Football",
         "NFL Europe",
         "NFL Europe",
         "",
         "Week 6",
         2,
         {14, 18},
         7,
         40,
         6,
         25,
         {"Frankfurt", "Berlin", "Amsterdam", "Cologne"}},
        {"Basketball",
         "NBA",
         "NBA",
         "",
         "Regular season",
         8,
         {19, 20, 22},
         11,
         226,
         12,
         30,
         {"Boston", "Milwaukee", "Denver", "Phoenix", "Golden State", "Los Angeles", "Miami", "New York", "Chicago",
          "Dallas", "Memphis", "Sacramento", "Cleveland", "Atlanta", "Toronto", "Utah"}},
        {"Basketball",
         "NCAA",
         "NCAA",
         "",
         "Non-conference",
         6,
         {18, 19, 21},
         15,
         145,
         12,
         22,
         {"Duke", "Kansas", "Kentucky", "Gonzaga", "UConn", "Arizona", "Purdue", "Houston", "Baylor", "Creighton",
          "Marquette", "Tennessee"}},
        {"Basketball",
         "WNBA",
         "WNBA",
         "",
         "Regular season",
         2,
         {19, 22},
         9,
         162,
         8,
         30,
         {"Las Vegas", "Seattle", "Connecticut", "Minnesota"}},
        {"Basketball",
         "WNCAA",
         "WNCAA",
         "",
         "Non-conference",
         3,
         {17, 19},
         16,
         138,
         10,
         22,
         {"South Carolina", "Iowa", "Stanford", "LSU", "Tennessee", "Notre Dame"}},
        {"Baseball",
         "MLB",
         "MLB",
         "",
         "Winter series",
         4,
         {13, 19},
         1.5,
         8.5,
         1.5,
         60,
         {"Boston", "New York", "Houston", "Atlanta", "Los Angeles", "San Diego", "St. Louis", "Toronto"}},
        {"Baseball",
         "NCAA Base",
         "NCAA Base",
         "",
         "Fall classic",
         2,
         {15, 18},
         1.5,
         11.5,
         2,
         60,
         {"LSU", "Florida", "Texas A&M", "Vanderbilt"}},
        {"Hockey",
         "NHL",
         "NHL",
         "",
         "Regular season",
         6,
         {19, 20, 22},
         1.5,
         6,
         1,
         60,
         {"Boston", "Toronto", "Montreal", "New York", "Edmonton", "Colorado", "Vegas", "Tampa Bay", "Dallas",
          "Vancouver", "Winnipeg", "Carolina"}},
        {"Hockey",
         "NCAA",
         "NCAA",
         "",
         "Conference play",
         2,
         {19},
         1.5,
         5.5,
         1,
         60,
         {"Minnesota", "Boston College", "Denver", "North Dakota"}},
        {"Soccer",
         "EPL",
         "Soccer",
         "England - Premier League",
         "Matchday 17",
         2,
         {8, 10, 13},
         0.5,
         2.5,
         0.5,
         80,
         {"London", "Manchester", "Liverpool", "Newcastle"}},
        {"Soccer",
         "ESP",
         "Soccer",
         "Spain - La Liga",
         "Matchday 16",
         2,
         {10, 13, 15},
         0.5,
         2.5,
         0.5,
         80,
         {"Madrid", "Barcelona", "Sevilla", "Valencia"}},
        {"Soccer",
         "ITA",
         "Soccer",
         "Italy - Serie A",
         "Matchday 16",
         2,
         {9, 12, 14},
         0.5,
         2.5,
         0.5,
         80,
         {"Milan", "Turin", "Rome", "Naples"}},
        {"Soccer",
         "GER",
         "Soccer",
         "Germany - Bundesliga",
         "Matchday 15",
         2,
         {9, 12},
         0.5,
         3,
         0.5,
         80,
         {"Munich", "Dortmund", "Leipzig", "Leverkusen"}},
        {"Other Sports",
         "Tennis",
         "Tennis",
         "",
         "Quarterfinal",
         2,
         {11, 14},
         3.5,
         22.5,
         2,
         40,
         {"Lindqvist", "Moreau", "Tanaka", "Okafor"}},
        {"Other Sports",
         "Boxing",
         "Boxing",
         "",
         "Main event",
         2,
         {21},
         2.5,
         9.5,
         1,
         50,
         {"Brennan", "Salas", "Kowalczyk", "Adeyemi"}},
    };
    return all;
}

// Drops seconds and milliseconds so that derived times fall on whole minutes: 14:07:42.5 becomes
// 14:07:00.
QDateTime wholeMinute(const QDateTime& t)
{
    QDateTime out = t;
    out.setTime(QTime(t.time().hour(), t.time().minute()));
    return out;
}

// Rounds to the nearest half point: 3.3 doubles to 6.6, rounds to 7 and halves to 3.5. std::round
// takes halves away from zero, so -1.25 gives -2.5, then -3, then -1.5.
float halfPoints(float value)
{
    return std::round(value * 2) / 2;
}

// A favourite's and an underdog's money line for a spread (negative spread: home favoured).
std::pair<int, int> moneyLines(float homeSpread, int perPoint)
{
    // The edge is the absolute spread times perPoint, rounded to a multiple of 5: a 3.5-point
    // spread at 25 gives 17.5, which rounds to 18 fives, so 90. That makes a favourite of -200 and
    // an underdog of 180.
    const int edge = int(std::lround(std::abs(homeSpread) * perPoint / 5.0)) * 5;
    const int favourite = -(110 + edge);
    // The underdog's price is 20 below the favourite's absolute price. Below +100 it is rewritten
    // as a negative price, so a level spread (edge 0) gives 90, rewritten as -110, matching the
    // favourite's -110.
    int underdog = -favourite - 20;
    if (underdog < 100) {
        underdog = -(200 - underdog);
    }
    // The pair comes back as (away, home), the order its callers tie it to. When the home side is
    // favoured or level it gets the favourite's price.
    return homeSpread <= 0 ? std::pair{underdog, favourite} : std::pair{favourite, underdog};
}

// The first item whose `key` member is `value`; none when no item has it.
template <typename T>
std::optional<T> firstWith(const QList<T>& items, int T::*key, int value)
{
    // Scans in list order and returns a copy of the first match, so an item with a repeated key
    // later in the list is never returned.
    const auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.*key == value; });
    return it == items.end() ? std::nullopt : std::optional<T>(*it);
}

} // namespace

// Everything random comes from the one generator seeded here: the schedule first, then every later
// line move. The same seed, start time and sequence of calls therefore give the same board.
// m_advanced starts at now, so the first look replays only the time since construction.
Sportsbook::Sportsbook(const QDateTime& now, quint32 seed) : m_random(seed), m_started(now), m_advanced(now)
{
    schedule(now);

    m_news = {
        {5501,
         "Football",
         "Quarterback cleared to play Sunday",
         "The starter returned to full practice on Thursday and takes the first snaps this weekend.",
         {}},
        {5502,
         "Basketball",
         "Point guard out two weeks with ankle sprain",
         "The injury came late in the fourth quarter; the team lists him as week to week.",
         {}},
        {5503,
         "Hockey",
         "Goalie posts third straight shutout",
         "Forty-one saves on the road extend the longest scoreless streak of the season.",
         {}},
        {5504,
         "Soccer",
         "Derby moved to Sunday evening",
         "The league confirmed the new kick-off time after a request from local police.",
         {}},
        {5505,
         "Football",
         "Snow in the forecast for the late game",
         "Up to six inches could fall before kick-off; the total has dropped a point since Monday.",
         {}},
        {5506,
         "Baseball",
         "Winter series adds a double-header",
         "Both games go seven innings; lines for the second game open an hour after the first ends.",
         {}},
        {5507,
         "Basketball",
         "Home team 9-1 against the spread this month",
         "The best mark in the league since the first of the month, most of it as an underdog.",
         {}},
        {5508,
         "Other Sports",
         "Title fight weigh-in goes smoothly",
         "Both fighters made weight on the first attempt; the champion stays a modest favourite.",
         {}},
        {5509,
         "Football",
         "College playoff seeds announced",
         "The top seed opens as a touchdown favourite in the first semifinal.",
         {}},
        {5510,
         "Soccer",
         "Striker returns from suspension",
         "The league's top scorer is back for the weekend's match after a three-game ban.",
         {}},
        {5511,
         "Hockey",
         "Captain expected back after the holiday break",
         "The team says the upper-body injury is healing ahead of schedule.",
         {}},
        {5512,
         "Basketball",
         "Freshman scores 38 in upset win",
         "The unranked visitors closed on a 14-2 run to win outright as 11-point underdogs.",
         {}},
    };
    // Story i gets a game date 6 + 5i hours after the whole minute of now: 6, 11, 16 hours and so
    // on.
    for (int i = 0; i < m_news.size(); ++i) {
        m_news[i].gameDate = wholeMinute(now).addSecs(3600 * (6 + 5 * i));
    }

    // Every message expires 30 days after the start date. The last field is arrivesAfterMinutes,
    // so messages 34 and 35 show up only 4 and 9 minutes after the start.
    const QDate later = now.date().addDays(30);
    m_messages = {
        {31, "Welcome to Oddmark Desktop", "Your ticker is connected. Double-click any line move to open the game.",
         later, 1, true, false, "http://%Domain%/book/default.asp?tabid=Messages&mid=31", 0},
        {32, "Your free bet is ready", "A free bet of 10.00 is waiting in your account until the end of the month.",
         later, 1, false, true, "http://%Domain%/book/default.asp?tabid=Messages&mid=32", 0},
        {33, "Deposit received", "Your deposit of 50.00 has been credited to your account.", later, 0, false, false, "",
         0},
        {34, "Line alert: your team's spread moved", "The spread on your followed game moved by a full point.", later,
         2, true, false, "http://%Domain%/book/default.asp?tabid=Messages&mid=34", 4},
        {35, "Weekly statement available", "Your statement for last week can be read in your account.", later, 1, false,
         true, "", 9},
    };

    // The promotions expire 14, 30, 7 and 10 days after now; promotions() stops listing each one
    // once its time has passed.
    m_promotions = {
        {101, "Parlay boost: 20% more on four legs or more",
         "http://%Domain%/book/default.asp?tabid=Promotions&pid=101",
         "Every parlay of four legs or more pays 20% more when it wins, up to 500.00 extra.", false, true, 1,
         now.addDays(14)},
        {102, "Refer a friend, both get 25.00", "http://%Domain%/book/default.asp?tabid=Promotions&pid=102",
         "When your friend places a first bet of 25.00 or more you both receive a 25.00 free bet.", true, false, 1,
         now.addDays(30)},
        {103, "Half-point free on Sunday football", "http://%Domain%/book/default.asp?tabid=Promotions&pid=103",
         "Buy half a point on any Sunday football spread at no extra juice.", false, false, 0, now.addDays(7)},
        {104, "Hockey night: money-line insurance", "http://%Domain%/book/default.asp?tabid=Promotions&pid=104",
         "If your hockey money-line bet loses in overtime we refund it as a free bet.", false, false, 0,
         now.addDays(10)},
    };
}

void Sportsbook::schedule(const QDateTime& now)
{
    // Rotation numbers start at 101 and each game takes an away and a home number, so the away
    // numbers run 101, 103, 105 and on, in league-table order.
    int rotation = 101;
    // Cutoff: no game is scheduled to start sooner than 20 minutes after the current whole minute.
    const QDateTime first = wholeMinute(now).addSecs(20 * 60);
    for (const League& league : leagues()) {
        QStringList teams = league.teams;
        for (int g = 0; g < league.games; ++g) {
            DemoGame game;
            game.gameNum = rotation;
            game.sport = QLatin1String(league.sport);
            game.league = QLatin1String(league.league);
            game.leagueName = QLatin1String(league.leagueName);
            game.soccerLeague = QLatin1String(league.soccerLeague);
            game.schedule = QLatin1String(league.schedule);
            game.comments = g == 0 ? QStringLiteral("TV: national") : QString();
            const int pair = (2 * g) % teams.size();
            game.away = {QString::number(rotation), teams.at(pair)};
            game.home = {QString::number(rotation + 1), teams.at((pair + 1) % teams.size())};
            rotation += 2;

            // A random starting hour from the league's list, then a minute of 0, 5, 30 or 35.
            const int hour = league.hours.at(int(m_random.bounded(int(league.hours.size()))));
            const int minute = QList<int>{0, 5, 30, 35}.at(int(m_random.bounded(4)));
            // Games spread over the week by index: with 8 games, g from 0 to 7 falls 0, 0, 1, 2,
            // 3, 4, 5, 6 days ahead. A start before the cutoff then slides forward one day at a
            // time.
            QDateTime start(now.date().addDays(g * 7 / std::max(1, league.games)), QTime(hour, minute));
            while (start < first) {
                start = start.addDays(1);
            }
            game.start = start;

            // Draws from minus spreadRange up to spreadRange and rounds to a half point.
            const float spread = halfPoints(float(m_random.bounded(2.0 * league.spreadRange) - league.spreadRange));
            // Narrow leagues keep the full range with the sign of the draw, so a baseball game is
            // always -1.5 or 1.5.
            game.homeSpread =
                league.spreadRange <= 1.5 ? (spread <= 0 ? -league.spreadRange : league.spreadRange) : spread;
            // The opening money lines follow the spread at the league's cents per point.
            std::tie(game.awayMoney, game.homeMoney) = moneyLines(game.homeSpread, league.moneyPerPoint);
            game.total =
                halfPoints(league.totalBase + float(m_random.bounded(2.0 * league.totalRange)) - league.totalRange);
            // Moves from the last few hours, so the first look at the ticker already has colour.
            game.spreadMoved = now.addSecs(-60 * qint64(m_random.bounded(240)));
            game.moneyMoved = now.addSecs(-60 * qint64(m_random.bounded(240)));
            game.totalMoved = now.addSecs(-60 * qint64(m_random.bounded(240)));
            m_games.append(game);
        }
    }
}

void Sportsbook::moveOneLine(DemoGame& game, const QDateTime& when)
{
    // Each call picks a direction and one of the game's three markets, each with equal chance.
    const int direction = m_random.bounded(2) == 0 ? -1 : 1;
    switch (m_random.bounded(3)) {
    case 0:
        game.homeSpread += 0.5f * float(direction);
        // Home juice becomes -105, -110, -115 or -120, and the away side takes the rest of -220:
        // home -115 gives away -105.
        game.homeJuice = -105 - 5 * int(m_random.bounded(4));
        game.awayJuice = -220 - game.homeJuice;
        game.spreadMoved = when;
        break;
    case 1: {
        // Money lines step by 5, 10 or 15, in opposite directions on the two sides. The pair
        // computed from the current spread at 25 per point is kept as a fallback.
        const int step = 5 * int(1 + m_random.bounded(3));
        auto [away, home] = moneyLines(game.homeSpread, 25);
        game.awayMoney = game.awayMoney + direction * step;
        game.homeMoney = game.homeMoney - direction * step;
        // Keep the pair a real market: the two sides never cross over even money by accident.
        if ((game.awayMoney > -100 && game.awayMoney < 100) || (game.homeMoney > -100 && game.homeMoney < 100)) {
            game.awayMoney = away;
            game.homeMoney = home;
        }
        game.moneyMoved = when;
        break;
    }
    default:
        // The total never drops below half a point. Over and under prices use the same -220 split
        // as the spread juice.
        game.total = std::max(0.5f, game.total + 0.5f * float(direction));
        game.overMoney = -105 - 5 * int(m_random.bounded(4));
        game.underMoney = -220 - game.overMoney;
        game.totalMoved = when;
    }
}

void Sportsbook::advance(const QDateTime& now)
{
    // One move every 20 seconds on some game, caught up at each look; a long idle time is not
    // replayed move by move.
    constexpr qint64 kStep = 20;
    // Counts whole 20-second steps since the last catch-up. Leftover seconds carry over because
    // m_advanced moves by whole steps only: 50 seconds give two moves and leave 10. A now at or
    // before m_advanced gives no moves.
    qint64 steps = m_advanced.secsTo(now) / kStep;
    // More than 300 steps (100 minutes) are cut to the last 300, with m_advanced moved to 6000
    // seconds before now.
    if (steps > 300) {
        m_advanced = now.addSecs(-300 * kStep);
        steps = 300;
    }
    for (qint64 i = 0; i < steps; ++i) {
        m_advanced = m_advanced.addSecs(kStep);
        // Each step moves one line of a randomly chosen game, stamped with the step's time rather
        // than with now.
        moveOneLine(m_games[int(m_random.bounded(int(m_games.size())))], m_advanced);
    }
    // A game that has started makes way for next week's rematch.
    for (DemoGame& game : m_games) {
        // A game whose start has passed moves on by whole weeks until it lies after now, so every
        // game keeps a future start.
        while (game.start <= now) {
            game.start = game.start.addDays(7);
        }
    }
}

// Must be called with m_mutex held. The stable sort keeps games with equal starts in schedule
// order, which is rotation order.
QList<DemoGame> Sportsbook::selected(const QList<CriteriaTerm>& criteria, const QDateTime& now) const
{
    QList<DemoGame> out;
    for (const DemoGame& game : m_games) {
        if (game.start > now && MatchesCriteria(criteria, game.sport, game.league)) {
            out.append(game);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const DemoGame& a, const DemoGame& b) { return a.start < b.start; });
    return out;
}

QList<DemoGame> Sportsbook::board(const QList<CriteriaTerm>& criteria, const QDateTime& now)
{
    // The lock also covers advance, so two concurrent looks cannot both replay the same steps from
    // the same m_advanced.
    std::lock_guard lock(m_mutex);
    advance(now);
    return selected(criteria, now);
}

QList<DemoGame> Sportsbook::lineChanges(const QList<CriteriaTerm>& criteria, const QDateTime& now)
{
    std::lock_guard lock(m_mutex);
    advance(now);
    QList<DemoGame> out;
    for (const DemoGame& game : selected(criteria, now)) {
        // The newest of the three moves decides. minutesSince clamps to 0 to 999, so a move
        // stamped after now counts as 0 minutes.
        const int newest = std::min({minutesSince(game.spreadMoved, now), minutesSince(game.moneyMoved, now),
                                     minutesSince(game.totalMoved, now)});
        if (newest <= 60) {
            out.append(game);
        }
    }
    return out;
}

std::optional<DemoGame> Sportsbook::game(int gameNum, const QDateTime& now)
{
    std::lock_guard lock(m_mutex);
    advance(now);
    // Looks games up by their away rotation number only: a home number such as 102 finds nothing.
    return firstWith(m_games, &DemoGame::gameNum, gameNum);
}

QList<NewsStory> Sportsbook::news() const
{
    std::lock_guard lock(m_mutex);
    // Hands out a copy of the list, taken under the lock.
    return m_news;
}

std::optional<NewsStory> Sportsbook::story(int id) const
{
    std::lock_guard lock(m_mutex);
    return firstWith(m_news, &NewsStory::id, id);
}

QList<DemoMessage> Sportsbook::newMessages(const QString& mac, const QDateTime& now) const
{
    std::lock_guard lock(m_mutex);
    QList<DemoMessage> out;
    for (const DemoMessage& m : m_messages) {
        // A message shows once its arrival offset from the server start has passed, and until this
        // machine marks it read. The key matches what setRead builds for type "M" or "m": mac "AA"
        // and id 31 give "AA/M31".
        if (m_started.addSecs(60 * qint64(m.arrivesAfterMinutes)) <= now &&
            !m_read.contains(mac + QLatin1String("/M") + QString::number(m.id))) {
            out.append(m);
        }
    }
    return out;
}

std::optional<DemoMessage> Sportsbook::message(int id) const
{
    std::lock_guard lock(m_mutex);
    return firstWith(m_messages, &DemoMessage::id, id);
}

QList<DemoPromotion> Sportsbook::promotions(const QDateTime& now) const
{
    std::lock_guard lock(m_mutex);
    QList<DemoPromotion> out;
    for (const DemoPromotion& p : m_promotions) {
        // A promotion whose expiry equals now is already hidden.
        if (p.expires > now) {
            out.append(p);
        }
    }
    return out;
}

std::optional<DemoPromotion> Sportsbook::promotion(int id) const
{
    std::lock_guard lock(m_mutex);
    return firstWith(m_promotions, &DemoPromotion::id, id);
}

void Sportsbook::setRead(const QString& mac, int id, const QString& type)
{
    std::lock_guard lock(m_mutex);
    // The type is upper-cased, so "m" and "M" mark the same item, and marking an item twice leaves
    // a single entry in the set.
    m_read.insert(mac + QLatin1Char('/') + type.toUpper() + QString::number(id));
}

void Sportsbook::pairMachine(const QString& machineId, const QString& serial)
{
    // If either value is empty, the call returns and any existing pairing stays as it was.
    if (machineId.isEmpty() || serial.isEmpty()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    // A new serial for the same Machine ID replaces the old one.
    m_serials.insert(machineId, serial);
}

void Sportsbook::updateCustomer(const QString& serial, const DemoCustomer& customer)
{
    std::lock_guard lock(m_mutex);
    // Replaces any details already kept for the serial.
    m_customers.insert(serial, customer);
}

std::optional<DemoCustomer> Sportsbook::customer(const QString& serial) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_customers.constFind(serial);
    return it == m_customers.constEnd() ? std::nullopt : std::optional(*it);
}

std::optional<DemoCustomer> Sportsbook::customerOfMachine(const QString& machineId) const
{
    // The pairing is read in its own lock scope and released before customer() locks again.
    // Locking a std::mutex twice from the same thread is undefined, and would typically deadlock.
    QString serial;
    {
        std::lock_guard lock(m_mutex);
        serial = m_serials.value(machineId);
    }
    return serial.isEmpty() ? std::nullopt : customer(serial);
}

int Sportsbook::minutesSince(const QDateTime& moved, const QDateTime& now)
{
    // Counts whole minutes, truncated: 119 seconds is 1. Times in the future give 0, and anything
    // past 999 minutes reports 999.
    return int(std::clamp<qint64>(moved.secsTo(now) / 60, 0, 999));
}
