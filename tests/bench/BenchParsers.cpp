// ParseBoard and ParseLinesChanges on a 5,000-row result, as the board cycle receives it every
// three minutes. The "per_row" counter is the time per row; a hundred rows should take well
// under a millisecond.
#include "BoardParsers.h"
#include "XmlDocument.h"

#include <benchmark/benchmark.h>

namespace {

// Each fixture builds this many rows, and perRow marks the run as failed unless a parser returns
// exactly this many.
constexpr int kRows = 5000;

// QString::arg with two strings replaces every %1 with the method and %2 with the container, so
// "getBoard" gives getBoardResponse and getBoardResult elements around the rows.
QString body(const QString& method, const QString& container)
{
    return QStringLiteral("<soap:Body xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<%1Response xmlns=\"http://ws.example.com/Common\"><%1Result>%2</%1Result></%1Response>"
                          "</soap:Body>")
        .arg(method, container);
}

const XmlDocument& boardDocument()
{
    // A function-local static is built and loaded only on the first call, so string building and
    // XML loading stay outside the timed loops, and every later call returns the same document.
    static const XmlDocument doc = [] {
        QString rows;
        for (int i = 0; i < kRows; ++i) {
            // Rows 0, 4, 8 and so on are soccer, so 1,250 of the 5,000 rows take the soccer path.
            const bool soccer = i % 4 == 0;
            // Row i = 5, for example, gives GameNum 6, Football, L5, day 15, hour 15 and TimeLeft
            // 35; %3 appears three times and each takes the same value.
            rows += QStringLiteral("<Game GameNum=\"%1\" Sport=\"%2\" League=\"L%3\" LeagueName=\"League %3\" "
                                   "SoccerLeague=\"Soccer League %3\" GameDate=\"2024-09-%4T00:00:00\" "
                                   "GameTime=\"1899-12-30T%5:30:00\" TimeLeft=\"%6\" ScheduleText=\"Week %3\" "
                                   "Comments=\"\"/>")
                        .arg(i + 1)
                        .arg(soccer ? "Soccer" : "Football")
                        .arg(i % 30)
                        .arg(10 + i % 20)
                        .arg(10 + i % 12)
                        .arg(i * 7 % 5000);
        }
        XmlDocument d;
        d.loadXML(body("getBoard", "<Board>" + rows + "</Board>"));
        return d;
    }();
    return doc;
}

const XmlDocument& linesDocument()
{
    static const XmlDocument doc = [] {
        QString rows;
        for (int i = 0; i < kRows; ++i) {
            // Each arg call fills the lowest-numbered placeholder still left, so the seventh and
            // eighth calls fill the date's %7 (day 10 + i % 20) and %8 (hour 10 + i % 12).
            rows += QStringLiteral("<row GameNum=\"%1\" Sport=\"Football\" League=\"NFL\" "
                                   "GameDateTime=\"2024-09-%7T%8:00:00\" AwayNSS=\"%2\" AwayTeam=\"Away %1 \" "
                                   "HomeNSS=\"%3\" HomeTeam=\"Home %1\" AwaySpread=\"%4.5\" AwayJuice=\"-110\" "
                                   "HomeSpread=\"-%4.5\" HomeJuice=\"-110\" AwayMoney=\"%5\" HomeMoney=\"-%5\" "
                                   "TotalPoints=\"44.5\" OverMoney=\"-110\" UnderMoney=\"-110\" LastPSChange=\"%6\" "
                                   "LastMLChange=\"3\" LastTTChange=\"\"/>")
                        .arg(i + 1)
                        .arg(2 * i + 101)
                        .arg(2 * i + 102)
                        .arg(i % 10)
                        .arg(100 + i % 200)
                        .arg(i % 60)
                        .arg(10 + i % 20)
                        .arg(10 + i % 12);
        }
        XmlDocument d;
        d.loadXML(body("getLinesChanges", "<root>" + rows + "</root>"));
        return d;
    }();
    return doc;
}

void perRow(benchmark::State& state, qsizetype parsed)
{
    // A wrong row count marks the run as failed but still sets the counter below.
    if (parsed != kRows) {
        state.SkipWithError("the fixture did not parse");
    }
    // kIsIterationInvariantRate multiplies the row count by the iterations and divides by the
    // time, and kInvert turns that rate into time per row: 5 ms per parse gives 1 µs per row.
    state.counters["per_row"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseBoard(benchmark::State& state)
{
    const XmlDocument& doc = boardDocument();
    qsizetype parsed = 0;
    for (auto _ : state) {
        // Only the last iteration's size is checked, and DoNotOptimize on the data keeps the parse
        // from being dropped.
        const auto games = ParseBoard(&doc);
        parsed = games.size();
        benchmark::DoNotOptimize(games.constData());
    }
    perRow(state, parsed);
}
BENCHMARK(BM_ParseBoard)->Unit(benchmark::kMillisecond);

void BM_ParseLinesChanges(benchmark::State& state)
{
    const XmlDocument& doc = linesDocument();
    qsizetype parsed = 0;
    for (auto _ : state) {
        const auto lines = ParseLinesChanges(&doc);
        parsed = lines.size();
        benchmark::DoNotOptimize(lines.constData());
    }
    perRow(state, parsed);
}
BENCHMARK(BM_ParseLinesChanges)->Unit(benchmark::kMillisecond);

} // namespace

// The library's macro supplies main, which runs every benchmark registered in this file.
BENCHMARK_MAIN();
