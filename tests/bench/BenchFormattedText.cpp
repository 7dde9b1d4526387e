// The formatted label's caption parse and word wrap on served text of 40,000 units, measured with
// the label's own font measurer (offscreen). Each should stay well under 10 ms: the work grows
// with the text's length, not with its square. Run from an optimised build.
#include "FormattedText.h"
#include "LabelMeasurer.h"
#include "Twips.h"

#include <benchmark/benchmark.h>

using namespace FormattedText;

namespace {

constexpr int kUnits = 40000;

QString repeated(const char* unit, int count)
{
    QString text;
    const QString piece = QString::fromLatin1(unit);
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// 40,000 characters of words of varied length.
QString words()
{
    static const char* const kWords[] = {"Denver", "at", "Phoenix", "-3½", "over", "233.5", "(-110)", "NBA"};
    QString text;
    for (int i = 0; text.size() < kUnits; ++i)
        text += QString::fromUtf8(kWords[i % 8]) + u' ';
    text.truncate(kUnits);
    return text;
}

void run(benchmark::State& state, const QString& caption)
{
    const QFont base(QStringLiteral("Liberation Sans"), 9);
    const double width = Twips::fromPixelsX(300);
    qint64 calls = 0;
    qint64 measured = 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        // A render makes its measurer afresh, as the label does.
        const Measurer label = labelMeasurer(base);
        const Measurer measure = [&](const QString& text, bool bold, bool italic) {
            ++calls;
            measured += text.size();
            return label(text, bold, italic);
        };
        QList<TextSegment> segments = ParseCaption(caption, {}, 0);
        WrapSegments(segments, width, measure);
        lines = lineCount(segments);
        benchmark::DoNotOptimize(segments);
    }
    state.counters["chars"] = double(caption.size());
    state.counters["lines"] = double(lines);
    state.counters["measured"] = double(measured) / double(state.iterations());
    state.counters["calls"] = double(calls) / double(state.iterations());
}

void BM_ParseOnlyBoldTags(benchmark::State& state)
{
    const QString caption = repeated("<b>x", kUnits);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseCaption(caption, {}, 0));
}
BENCHMARK(BM_ParseOnlyBoldTags)->Unit(benchmark::kMillisecond);

void BM_ManyLessThan(benchmark::State& state)
{
    run(state, repeated("<", kUnits) + u'>');
}
BENCHMARK(BM_ManyLessThan)->Unit(benchmark::kMillisecond);

void BM_ManyBoldTags(benchmark::State& state)
{
    run(state, repeated("<b>x", kUnits));
}
BENCHMARK(BM_ManyBoldTags)->Unit(benchmark::kMillisecond);

// The same tags in 40,000 characters.
void BM_BoldTagsIn40000Characters(benchmark::State& state)
{
    run(state, repeated("<b>x", kUnits / 4));
}
BENCHMARK(BM_BoldTagsIn40000Characters)->Unit(benchmark::kMillisecond);

void BM_Words(benchmark::State& state)
{
    run(state, words());
}
BENCHMARK(BM_Words)->Unit(benchmark::kMillisecond);

} // namespace
