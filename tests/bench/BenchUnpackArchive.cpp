// UnpackArchive against plain zlib inflate of the same block: the difference is the cost of
// reading the package, checking its entries and writing the files.
#include "ResourcePackage.h"
#include "TestPackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Package
{
    QTemporaryDir dir;
    QString path;
    QByteArray block;
    qint64 unpackedSize = 0;
};

// About 4 MB in 40 entries of word-like text that deflates to roughly a third, like the
// pictures and sounds of a real package do not quite, but enough to keep zlib busy.
const Package& package()
{
    static Package p = [] {
        Package made;
        const char* words[] = {"ticker", "spread", "money", "line", "total", "over", "under", "game", "board", "news"};
        quint32 seed = 12345;
        QList<TestPackage::File> files;
        for (int i = 0; i < 40; ++i) {
            QByteArray content;
            while (content.size() < 100 * 1024) {
                seed = seed * 1664525u + 1013904223u;
                content += words[(seed >> 16) % 10];
                content += char('0' + (seed >> 8) % 10);
                content += ' ';
            }
            made.unpackedSize += content.size();
            files.append({"file" + QByteArray::number(i) + ".bin", content});
        }
        const QByteArray bytes = TestPackage::package(files);
        const qint16 count = qFromLittleEndian<qint16>(bytes.constData());
        made.block = bytes.mid(6 + 124 * count);
        made.path = made.dir.filePath("package.zip");
        QFile out(made.path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write the package\n");
        }
        return made;
    }();
    return p;
}

void BM_UnpackArchive(benchmark::State& state)
{
    const Package& p = package();
    const QString folder = QDir(p.dir.path()).filePath("out");
    for (auto _ : state) {
        if (!UnpackArchive(p.path, folder)) {
            state.SkipWithError("the package did not unpack");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * p.unpackedSize);
}
BENCHMARK(BM_UnpackArchive)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    const Package& p = package();
    const QByteArray stream = p.block.mid(4);
    for (auto _ : state) {
        QByteArray out(p.unpackedSize, Qt::Uninitialized);
        uLongf length = uLongf(p.unpackedSize);
        const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                  reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()));
        if (rc != Z_OK) {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * p.unpackedSize);
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto unpack = reporter.times.find("BM_UnpackArchive");
    const auto inflate = reporter.times.find("BM_ZlibInflate");
    if (unpack != reporter.times.end() && inflate != reporter.times.end() && inflate->second > 0) {
        std::printf("UnpackArchive / zlib inflate: %.2f (%.1f MB unpacked)\n", unpack->second / inflate->second,
                    double(package().unpackedSize) / (1024 * 1024));
    }
    benchmark::Shutdown();
    return 0;
}
