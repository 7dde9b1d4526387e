/*
 * Renders the demo sportsbook's HTML pages from Sportsbook data. page picks one view from the
 * query string, each view builds a body, and frame wraps it in one shared document with the style
 * sheet, a header and a navigation bar. Query keys and tab names are matched without case, and a
 * specific id (gid, sid, pid or mid) wins over the tab. An unknown story or promotion id falls
 * back to the list of them, while an unknown game or message gets a short notice. Text from the
 * sportsbook goes through esc before entering the markup, and odds are formatted by money, spread
 * and total.
 */
#include "PageSite.h"

#include <QLocale>

#include <cmath>

namespace {

const char kStyle[] =
    "body{font:14px/1.45 'Liberation Sans',Arial,sans-serif;margin:0;background:#f7f3ea;color:#1d2433}"
    "header{background:#1e2638;color:#fff;padding:10px 18px;font-weight:bold;letter-spacing:1px}"
    "header span{color:#f2b035}main{padding:12px 18px}a{color:#006d57}"
    "table{border-collapse:collapse;width:100%}td,th{padding:4px 8px;border-bottom:1px solid #ddd3bf;"
    "text-align:left}th{background:#ece4d3}.muted{color:#6b7280}.big{font-size:20px;font-weight:bold}"
    "nav a{margin-right:14px}";

QString esc(const QString& text)
{
    // toHtmlEscaped replaces <, >, & and double quotes with entities.
    return text.toHtmlEscaped();
}

QString frame(const QString& title, const QString& body)
{
    // %1 appears twice, in the title and the header. All three values are filled in one arg call,
    // so a '%' followed by digits inside the body is not taken for a placeholder.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>%2</style>"
                          "</head><body><header>ODDMARK <span>&#9650;</span> %1</header><main><nav>"
                          "<a href=\"?tabid=Lines\">Lines</a><a href=\"?tabid=NewsLetter\">News</a>"
                          "<a href=\"?tabid=Promotions\">Promotions</a></nav>%3</main></body></html>")
        .arg(esc(title), QLatin1String(kStyle), body);
}

QString when(const QDateTime& t)
{
    // The C locale keeps day and month names English, with a 12-hour clock and AM or PM.
    return QLocale::c().toString(t, QStringLiteral("ddd d MMM, h:mm AP"));
}

QString money(int value)
{
    // 100 shows as "Ev", positives get a plus: 150 gives "+150", -110 gives "-110", 0 gives "0".
    return value == 100 ? QStringLiteral("Ev")
           : value > 0  ? QLatin1Char('+') + QString::number(value)
                        : QString::number(value);
}

QString spread(double value)
{
    // 0 shows as "pk". A half point becomes the ½ entity and the sign is written explicitly: -3.5
    // gives "-3&frac12;", 7 gives "+7", 0.5 gives "+0&frac12;".
    if (value == 0) {
        return QStringLiteral("pk");
    }
    QString text = QString::number(std::abs(value));
    text.replace(QLatin1String(".5"), QStringLiteral("&frac12;"));
    return (value > 0 ? QLatin1String("+") : QLatin1String("-")) + text;
}

QString total(double value)
{
    // Unsigned, with the same half-point entity: 44.5 gives "44&frac12;".
    return QString::number(value).replace(QLatin1String(".5"), QStringLiteral("&frac12;"));
}

QString leagueOf(const DemoGame& g)
{
    // A soccer league name is used when set; otherwise the sport and league are joined, e.g.
    // "Football - NFL".
    return g.soccerLeague.isEmpty() ? g.sport + QLatin1String(" - ") + g.leagueName : g.soccerLeague;
}

int idOf(const QMap<QString, QString>& query, const char* key)
{
    // A missing or non-numeric value gives 0.
    return query.value(QLatin1String(key)).trimmed().toInt();
}

} // namespace

QString PageSite::page(const QMap<QString, QString>& rawQuery, const QDateTime& now) const
{
    QMap<QString, QString> query;
    for (auto it = rawQuery.begin(); it != rawQuery.end(); ++it) {
        // Lowercasing lets "TabID" and "tabid" both work; when two keys differ only in case, the
        // one later in the map's key order overwrites the other.
        query.insert(it.key().toLower(), it.value());
    }
    const QString tab = query.value(QStringLiteral("tabid")).toLower();
    // gid is checked first, so "?tabid=Lines&gid=12" shows game 12; news, promotions and messages
    // follow in that order.
    if (query.contains(QStringLiteral("gid"))) {
        return gamePage(idOf(query, "gid"), now);
    }
    // Without sid the id is 0, the value idOf gives for a missing key.
    if (tab == QLatin1String("newsletter") || query.contains(QStringLiteral("sid"))) {
        return newsPage(idOf(query, "sid"));
    }
    if (tab == QLatin1String("promotions") || query.contains(QStringLiteral("pid"))) {
        return promotionsPage(idOf(query, "pid"), now);
    }
    if (tab == QLatin1String("messages") || query.contains(QStringLiteral("mid"))) {
        return messagePage(idOf(query, "mid"));
    }
    if (tab == QLatin1String("lines")) {
        return linesPage(now);
    }
    if (tab == QLatin1String("account")) {
        // The mac value is passed on as given; accountPage escapes it before showing it.
        return accountPage(query.value(QStringLiteral("mac")));
    }
    // Anything unmatched, an empty query included, gets the home page.
    return homePage(now);
}

QString PageSite::gamePage(int gameNum, const QDateTime& now) const
{
    const std::optional<DemoGame> game = m_book.game(gameNum, now);
    if (!game) {
        return frame(QStringLiteral("Game"), QStringLiteral("<p>No game %1 on the board.</p>").arg(gameNum));
    }
    const DemoGame& g = *game;
    // Each "moved" time is shown as minutes before now.
    const auto minutes = [&](const QDateTime& moved) {
        return QStringLiteral("%1 min ago").arg(Sportsbook::minutesSince(moved, now));
    };
    QString body = QStringLiteral("<p class=\"big\">%1 at %2</p><p>%3 &middot; %4 &middot; %5</p>")
                       .arg(esc(g.away.team), esc(g.home.team), esc(leagueOf(g)), esc(g.schedule), when(g.start));
    body += QStringLiteral("<table><tr><th>#</th><th>Team</th><th>Spread</th><th>Money line</th><th>Total</th></tr>");
    // The away spread is the home spread negated, so a home spread of -3.5 shows "+3&frac12;" for
    // the away side; the away row carries the over and the home row the under.
    body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3 (%4)</td><td>%5</td><td>O %6 (%7)</td></tr>")
                .arg(esc(g.away.nss), esc(g.away.team), spread(-g.homeSpread), money(g.awayJuice), money(g.awayMoney),
                     total(g.total), money(g.overMoney));
    body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3 (%4)</td><td>%5</td><td>U %6 (%7)</td></tr></table>")
                .arg(esc(g.home.nss), esc(g.home.team), spread(g.homeSpread), money(g.homeJuice), money(g.homeMoney),
                     total(g.total), money(g.underMoney));
    body += QStringLiteral("<p class=\"muted\">Spread moved %1 &middot; money line %2 &middot; total %3</p>")
                .arg(minutes(g.spreadMoved), minutes(g.moneyMoved), minutes(g.totalMoved));
    return frame(QStringLiteral("Game %1").arg(g.gameNum), body);
}

QString PageSite::newsPage(int storyId) const
{
    if (const std::optional<NewsStory> s = m_book.story(storyId)) {
        return frame(QStringLiteral("News"), QStringLiteral("<p class=\"muted\">%1</p><p class=\"big\">%2</p><p>%3</p>")
                                                 .arg(esc(s->sport), esc(s->headLine), esc(s->content)));
    }
    // No story with that id: the list is shown instead, each link carrying its sid.
    QString body = QStringLiteral("<table>");
    for (const NewsStory& s : m_book.news()) {
        body += QStringLiteral("<tr><td class=\"muted\">%1</td><td><a href=\"?tabid=NewsLetter&amp;sid=%2\">%3</a></td>"
                               "</tr>")
                    .arg(esc(s.sport))
                    .arg(s.id)
                    .arg(esc(s.headLine));
    }
    return frame(QStringLiteral("News"), body + QLatin1String("</table>"));
}

QString PageSite::promotionsPage(int promoId, const QDateTime& now) const
{
    if (const std::optional<DemoPromotion> p = m_book.promotion(promoId)) {
        return frame(QStringLiteral("Promotions"),
                     QStringLiteral("<p class=\"big\">%1</p><p>%2</p><p class=\"muted\">Until %3.</p>")
                         .arg(esc(p->title), esc(p->details), when(p->expires)));
    }
    QString body;
    // Only the promotions promotions(now) returns are listed, each linking back with its pid.
    for (const DemoPromotion& p : m_book.promotions(now)) {
        body += QStringLiteral("<p><a href=\"?tabid=Promotions&amp;pid=%1\"><b>%2</b></a><br>%3</p>")
                    .arg(p.id)
                    .arg(esc(p.title), esc(p.details));
    }
    return frame(QStringLiteral("Promotions"), body);
}

QString PageSite::messagePage(int messageId) const
{
    if (const std::optional<DemoMessage> m = m_book.message(messageId)) {
        return frame(QStringLiteral("Messages"),
                     QStringLiteral("<p class=\"big\">%1</p><p>%2</p>").arg(esc(m->title), esc(m->message)));
    }
    return frame(QStringLiteral("Messages"), QStringLiteral("<p>No such message.</p>"));
}

QString PageSite::linesPage(const QDateTime& now) const
{
    // Every sport is taken whole with an empty league, so the board matches all leagues of these
    // six sports. The list is built once and shared by all calls.
    static const QList<CriteriaTerm> everything = {
        {QStringLiteral("Football"), {}}, {QStringLiteral("Basketball"), {}}, {QStringLiteral("Baseball"), {}},
        {QStringLiteral("Hockey"), {}},   {QStringLiteral("Soccer"), {}},     {QStringLiteral("Other Sports"), {}}};
    QString body = QStringLiteral("<table><tr><th>Starts</th><th>League</th><th>Game</th><th>Spread</th>"
                                  "<th>Money</th><th>Total</th></tr>");
    for (const DemoGame& g : m_book.board(everything, now)) {
        // gameNum is an int and gets its own arg; each string arg call fills the lowest
        // placeholders still left, in order.
        body += QStringLiteral("<tr><td>%1</td><td>%2</td><td><a href=\"?gid=%3\">%4 at %5</a></td><td>%6</td>"
                               "<td>%7 / %8</td><td>%9</td></tr>")
                    .arg(when(g.start), esc(leagueOf(g)))
                    .arg(g.gameNum)
                    .arg(esc(g.away.team), esc(g.home.team), spread(g.homeSpread), money(g.awayMoney),
                         money(g.homeMoney), total(g.total));
    }
    return frame(QStringLiteral("Lines"), body + QLatin1String("</table>"));
}

QString PageSite::accountPage(const QString& mac) const
{
    const std::optional<DemoCustomer> c = m_book.customerOfMachine(mac);
    QString body = QStringLiteral("<p>Machine <b>%1</b></p>").arg(esc(mac));
    // Details are shown only when the name or email has non-blank text; an unknown machine gets
    // the same hint as one with empty details.
    if (c && !(c->firstName + c->lastName + c->email).trimmed().isEmpty()) {
        body += QStringLiteral("<p>%1 %2<br>%3</p>").arg(esc(c->firstName), esc(c->lastName), esc(c->email));
    } else {
        body += QStringLiteral("<p class=\"muted\">No personal details yet: enter them in the ticker's "
                               "preferences.</p>");
    }
    // The balance and free bets are fixed text, the same for every machine.
    body += QStringLiteral("<p>Balance <b>250.00</b> &middot; free bets <b>1</b></p>");
    return frame(QStringLiteral("My account"), body);
}

QString PageSite::homePage(const QDateTime& now) const
{
    // The counts use the same promotions(now) and news() lists that the Promotions and News pages
    // show.
    return frame(QStringLiteral("Sportsbook"),
                 QStringLiteral("<p class=\"big\">Welcome to the Oddmark demo sportsbook</p><p>%1 promotions running, "
                                "%2 stories in the news.</p>")
                     .arg(m_book.promotions(now).size())
                     .arg(m_book.news().size()));
}
