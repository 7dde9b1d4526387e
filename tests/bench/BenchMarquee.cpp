// One marquee line of 200 items scrolling at the window builder's settings (75 ms a tick, 3 pixels a
// tick), shown offscreen. "cpu_share_pct" is the processor time of the whole process as a share of
// one core over a few seconds of running; BM_BareTimerCpuShare gives the floor of a timer that
// wakes as often and does nothing, so the line's own cost is the difference. A line that moves
// its pixels and paints only the uncovered strip should stay well under 1 %. "per_tick" in
// BM_MarqueeTick is one tick with a full repaint of the control, the worst case.
#include "MsgScroller.h"
#include "ScrollTick.h"
#include "ucFormattedLabel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>

// Every allocation of the program is counted while counting is on: C's allocator itself is
// replaced, so Qt's containers and C libraries count as well as operator new.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void countAllocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc(p, size);
}
}

namespace {

constexpr int kItems = 200;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void fill(MsgScroller& line)
{
    line.setFont(QFont(QStringLiteral("Courier New"), 9));
    line.setBackColor(0x000000);
    line.setForeColor(0xFFFFFF);
    line.resize(702, 20);
    for (int i = 0; i < kItems; ++i) {
        line.AddItem(QStringLiteral("NFL Team %1 -%2.5 (-110) to -%3 (-115)").arg(i).arg(i % 9).arg(i % 9 + 1),
                     QStringLiteral("G%1").arg(i));
        line.setItemColor(i + 1, i % 2 ? 0x00FF00 : 0x00FFFF);
    }
    line.setScrollInterval(75);
    line.setScrollSpeed(3);
    line.setScroll(true);
    line.show();
}

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Two filled lines of one window, as the ticker shows them; not yet shown.
struct TwoLineWindow
{
    TwoLineWindow()
    {
        window.resize(702, 44);
        fill(top);
        fill(bottom);
        bottom.move(0, 22);
    }
    // The window's tick that moves both lines; null when they share none.
    ScrollTick* sharedTick() const
    {
        for (ScrollTick* t : window.findChildren<ScrollTick*>()) {
            if (t->lineCount() == 2)
                return t;
        }
        return nullptr;
    }
    // Shows the window with lines that only the benchmark ticks, and gives their shared tick.
    ScrollTick* showTickedByHand(int settleMs)
    {
        top.setScrollInterval(30000); // never fires here
        bottom.setScrollInterval(30000);
        window.show();
        runFor(settleMs);
        return sharedTick();
    }
    QWidget window;
    MsgScroller top{&window};
    MsgScroller bottom{&window};
};

void BM_ScrollingLineCpuShare(benchmark::State& state)
{
    MsgScroller line;
    fill(line);
    runFor(300);
    for (auto _ : state) {
        const int startOffset = line.Offset();
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = processCpuSeconds();
        runFor(4000);
        const double cpu = processCpuSeconds() - cpuStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["cpu_share_pct"] = 100.0 * cpu / seconds;
        state.counters["moved_px"] = line.Offset() - startOffset;
    }
}
BENCHMARK(BM_ScrollingLineCpuShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Two lines of one window, as the ticker shows them, both moving 3 px every 75 ms, for the first
// argument's seconds. Run under an X server (QT_QPA_PLATFORM=xcb) to include the paints' round
// trips; scripts/scroll-cost adds the server's own share. The second argument is 0 to paint through
// Qt's backing store, 1 to let the X server keep the lines' pixels, as the ticker does.
void BM_WindowOfTwoLinesCpuShare(benchmark::State& state)
{
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, state.range(1) == 1);
    TwoLineWindow lines;
    lines.window.show();
    runFor(300);
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = processCpuSeconds();
        runFor(int(state.range(0)) * 1000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["cpu_share_pct"] = 100.0 * (processCpuSeconds() - cpuStart) / seconds;
    }
}
BENCHMARK(BM_WindowOfTwoLinesCpuShare)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same measurement with a bare 75 ms timer and no line: what waking up alone costs here.
void BM_BareTimerCpuShare(benchmark::State& state)
{
    QTimer timer;
    timer.setInterval(75);
    QObject::connect(&timer, &QTimer::timeout, [] {});
    timer.start();
    runFor(300);
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = processCpuSeconds();
        runFor(4000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["cpu_share_pct"] = 100.0 * (processCpuSeconds() - cpuStart) / seconds;
    }
}
BENCHMARK(BM_BareTimerCpuShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_MarqueeTick(benchmark::State& state)
{
    MsgScroller line;
    fill(line);
    line.setScroll(false);
    line.setScroll(true);
    line.ToggleScroll(); // paused: only the benchmark moves it
    runFor(100);
    for (auto _ : state) {
        QMetaObject::invokeMethod(&line, "tmrScroll_Timer");
        QCoreApplication::sendPostedEvents();
        line.repaint(line.rect());
    }
    state.counters["per_tick"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarqueeTick)->Unit(benchmark::kMicrosecond);

// Two lines of one window moved by their shared tick, then the window's paint, as the ticker does
// every 75 ms. "allocs_move" and "allocs_paint" count the program's allocations (Qt's and the C
// libraries' included) per tick in the move and in the paint that follows.
void BM_TickAllocations(benchmark::State& state)
{
    TwoLineWindow lines;
    ScrollTick* tick = lines.showTickedByHand(100);
    if (!tick) {
        state.SkipWithError("the lines share no tick");
        return;
    }
    long moves = 0;
    long paints = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        tick->tick();
        g_counting = false;
        moves += g_allocations;
        g_allocations = 0;
        g_counting = true;
        QCoreApplication::sendPostedEvents();
        g_counting = false;
        paints += g_allocations;
    }
    state.counters["allocs_move"] = double(moves) / double(state.iterations());
    state.counters["allocs_paint"] = double(paints) / double(state.iterations());
}
BENCHMARK(BM_TickAllocations)->Unit(benchmark::kMicrosecond);

// The X connection of a benchmark shown on screen, with widgets keeping their pixels on the X
// server when the first argument is 1 (as the ticker's do) and painting through Qt's backing
// store when 0; null, with the benchmark skipped, off X.
xcb_connection_t* screenConnection(benchmark::State& state)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        state.SkipWithError("needs an X server: QT_QPA_PLATFORM=xcb");
        return nullptr;
    }
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, state.range(0) == 1);
    return x11->connection();
}

// One shared tick of the two-line window on an X server (QT_QPA_PLATFORM=xcb): both lines move and
// reach the screen, and a round trip waits for the server, so the time includes its work. Argument
// 0 paints through Qt's backing store, 1 lets the X server keep the lines' pixels. "allocs" counts
// the program's allocations per tick, its way to the screen included.
void BM_WindowTickOnScreen(benchmark::State& state)
{
    xcb_connection_t* c = screenConnection(state);
    if (!c)
        return;
    TwoLineWindow lines;
    ScrollTick* tick = lines.showTickedByHand(300);
    if (!tick) {
        state.SkipWithError("the lines share no tick");
        return;
    }
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        tick->tick();
        QCoreApplication::processEvents();
        g_counting = false;
        allocations += g_allocations;
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    state.counters["native"] = lines.top.testAttribute(Qt::WA_PaintOnScreen) ? 1 : 0;
    state.counters["allocs"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_WindowTickOnScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Data arriving: N keyed items added one by one to a shown line, as the ticker's cycles add them
// (a key check, the add and a colour by key). Scrolling or still (AutoScroll, narrower than the
// items only after a few): each add must cost the same whatever the line already holds.
void BM_AddItems(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool scrolling = state.range(1) != 0;
    QStringList texts;
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        texts << QStringLiteral("NFL Team %1 -%2.5 (-110) to -%3 (-115)").arg(i).arg(i % 9).arg(i % 9 + 1);
        keys << QStringLiteral("G%1").arg(i);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto line = std::make_unique<MsgScroller>();
        line->setFont(QFont(QStringLiteral("Courier New"), 9));
        line->resize(702, 20);
        line->setScrollInterval(75);
        line->setAutoScroll(!scrolling);
        line->setScroll(scrolling);
        line->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            if (line->FindKey(keys[i]))
                continue;
            line->AddItem(texts[i], keys[i]);
            line->setItemColor(keys[i], i % 2 ? 0x00FF00 : 0x00FFFF);
        }
        state.PauseTiming();
        line.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddItems)
    ->ArgNames({"items", "scrolling"})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond);

// One step of the game label's fade: only the text colour changes. Each step should cost a
// repaint of pixels, not a parse of the caption and a new drawing of its glyphs.
void BM_LabelColourStep(benchmark::State& state)
{
    ucFormattedLabel label;
    label.setFont(QFont(QStringLiteral("Arial"), 8));
    label.resize(220, 45);
    label.setBackColor(0x000000);
    label.setCaption(
        QStringLiteral("<b>Starts in 2 hours</b>\r\nFootball - NFL\r\n<font color=\"&HFFFF&\">Sun 13:00</font> "
                       "Kansas City at Buffalo"));
    label.show();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 21;
        label.setForeColor(quint32(step * 12) * 0x010101);
        // The picture the next paint shows.
        benchmark::DoNotOptimize(label.renderedPicture().constBits());
    }
    state.counters["per_step"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LabelColourStep)->Unit(benchmark::kMicrosecond);

// One fade step on an X server (QT_QPA_PLATFORM=xcb), as the ticker shows it: the new colour, the
// paint it causes and a round trip, so the time includes the server's work. Argument 0 paints
// through Qt's backing store, 1 lets the X server tint the text the label keeps there. "allocs"
// counts the program's allocations per step, its way to the screen included.
void BM_LabelFadeStepOnScreen(benchmark::State& state)
{
    xcb_connection_t* c = screenConnection(state);
    if (!c)
        return;
    QWidget window;
    window.resize(400, 80);
    auto* label = new ucFormattedLabel(&window);
    label->setFont(QFont(QStringLiteral("Arial"), 8));
    label->setGeometry(100, 20, 220, 43);
    label->setBackColor(0x000000);
    label->setCaption(
        QStringLiteral("<b>Starts in 2 hours</b>\r\nFootball - NFL\r\n<font color=\"&HFFFF&\">Sun 13:00</font> "
                       "Kansas City at Buffalo"));
    window.show();
    runFor(300);
    int step = 0;
    long allocations = 0;
    for (auto _ : state) {
        step = (step + 1) % 21;
        g_allocations = 0;
        g_counting = true;
        label->setForeColor(quint32(step * 12) * 0x010101);
        QCoreApplication::processEvents();
        g_counting = false;
        allocations += g_allocations;
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    state.counters["native"] = label->testAttribute(Qt::WA_PaintOnScreen) ? 1 : 0;
    state.counters["allocs"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_LabelFadeStepOnScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
