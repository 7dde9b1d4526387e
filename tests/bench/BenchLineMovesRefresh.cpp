// A refresh of the line-moves line with 200 moved games, as the board timer runs it every three
// minutes: the time of the whole refresh, and "longest_gap_ms", the longest stretch in which the
// event loop did not run. A stretch over one frame (16 ms) would stop the lines scrolling. The
// answers come from a fake worker; reading them is bench_parsers' part (200 rows: about 0.2 ms).
#include "BoardCycle.h"

#include "CycleTestSupport.h"
#include "GameInfo.h"
#include "MsgScroller.h"
#include "Pump.h"
#include "TestSupport.h"
#include "WaitLoop.h"
#include "mMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

LineChange movedGame(int gameNum)
{
    TeamLine away;
    away.NSS = QString::number(2 * gameNum + 99);
    away.Team = QStringLiteral("Away %1").arg(gameNum);
    away.Spread = 3.5f;
    away.Juice = -110;
    away.Money = 130;
    TeamLine home = away;
    home.NSS = QString::number(2 * gameNum + 100);
    home.Team = QStringLiteral("Home %1").arg(gameNum);
    home.Spread = -3.5f;
    home.Money = -150;
    LineChange l;
    l.GameNum = gameNum;
    l.Teams = {away, home};
    l.TotalPoints = 44.5f;
    l.OverMoney = -110;
    l.UnderMoney = -110;
    // Every age the line shows, so all three colours are set.
    l.LastPSChange = static_cast<int16_t>(gameNum % 20);
    l.LastMLChange = 30;
    l.LastTTChange = static_cast<int16_t>(gameNum % 7);
    l.HasSpread = l.HasMoney = l.HasTotal = true;
    return l;
}

void BM_LineMovesRefresh(benchmark::State& state)
{
    QTemporaryDir dir;
    CycleTestSupport::useProgramFolder(dir.path());
    TestSupport::writeFile(gAppPath + "/desktop.ini", "");
    DK_PATH = QStringLiteral("http://sb.example/ws");
    DK_WS = QStringLiteral("http://sb.example/ns");
    gTimeOut = 5;
    gSoundOn = false;
    gModules = {ModuleEntry{100, {CycleTestSupport::moduleObject(211, 6, 2)}}};
    QList<LineChange> answer;
    for (int i = 1; i <= state.range(0); ++i) {
        answer.append(movedGame(i));
    }

    CycleTestSupport::RequestLog log;
    BusyFlag busy;
    QObject form;
    GameInfo game(GameInfo::Kind::Ticker, GameInfo::Window{[] { return gBoard; }, [] { return gModules.at(0).Objects; },
                                                           [](int) { return nullptr; }});
    BoardCycle::Services services{
        [&log] { return std::make_unique<CycleTestSupport::FakeWorker>(log); },
        [] { return QDateTime(QDate(2026, 1, 5), QTime(10, 0)); },
        [&](const std::function<bool()>& done, int) {
            if (!done()) {
                if (log.requests.last().method == QLatin1String("getLinesChanges")) {
                    gLines = answer;
                }
                busy = false;
            }
        },
    };

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    Pump::setHook([&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        QCoreApplication::processEvents();
        last = clock.nsecsElapsed();
    });
    for (auto _ : state) {
        // A new line each time, so every refresh adds all its items.
        state.PauseTiming();
        MsgScroller line;
        line.resize(496, 20);
        BoardCycle::Window window{
            .form = [&form] { return &form; },
            .marqueeUBound = [] { return 2; },
            .marquee = [&line](int k) { return k == 2 ? &line : nullptr; },
            // The line's tag names the module's one object, the line-moves action.
            .marqueeTag = [](int k) { return k == 2 ? QStringLiteral("Reference=1") : QString(); },
            .moduleObjects = [] { return gModules.at(0).Objects; },
            .Bar = [] { return false; },
            .boardToBarForm = [] {},
        };
        BoardCycle cycle(window, busy, game, services);
        state.ResumeTiming();
        clock.start();
        last = 0;
        cycle.tmBoard_Timer();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        if (line.ListCount() != state.range(0)) {
            state.SkipWithError("the line does not hold one item per game");
            break;
        }
    }
    Pump::setHook({});
    state.counters["longest_gap_ms"] = double(longest) / 1e6;
}
BENCHMARK(BM_LineMovesRefresh)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
