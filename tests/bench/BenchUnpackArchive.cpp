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

struct Shape
{
    const char* name;
    int files;
    int fileBytes;
    int folders; // files spread over this many folders; 0 puts them all in the package's own
};

// 0: about 4 MB in 40 entries of word-like text that deflates to roughly a third, like the
// pictures and sounds of a real package do not quite, but enough to keep zlib busy.
// 1: as many small entries as a full resource package has, in a few folders.
constexpr Shape kShapes[] = {{"40 files", 40, 100 * 1024, 0}, {"800 files", 800, 4 * 1024, 8}};

Package makePackage(const Shape& shape)
{
    Package made;
    const char* words[] = {"ticker", "spread", "money", "line", "total", "over", "under", "game", "board", "news"};
    quint32 seed = 12345;
    QList<TestPackage::File> files;
    for (int i = 0; i < shape.files; ++i) {
        QByteArray content;
        while (content.size() < shape.fileBytes) {
            seed = seed * 1664525u + 1013904223u;
            content += words[(seed >> 16) % 10];
            content += char('0' + (seed >> 8) % 10);
            content += ' ';
        }
        made.unpackedSize += content.size();
        const QByteArray folder = shape.folders ? "Folder" + QByteArray::number(i % shape.folders) + "/" : "";
        files.append({folder + "file" + QByteArray::number(i) + ".bin", content});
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
}

const Package& package(int shape)
{
    static Package packages[] = {makePackage(kShapes[0]), makePackage(kShapes[1])};
    return packages[shape];
}

void BM_UnpackArchive(benchmark::State& state)
{
    const Package& p = package(int(state.range(0)));
    const QString folder = QDir(p.dir.path()).filePath("out");
    for (auto _ : state) {
        if (!UnpackArchive(p.path, folder)) {
            state.SkipWithError("the package did not unpack");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * p.unpackedSize);
}
BENCHMARK(BM_UnpackArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    const Package& p = package(int(state.range(0)));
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
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's times per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Times
    {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> times;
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
    // Unpacking syncs what it wrote to disk; the real-time ratio includes that wait, the CPU-time
    // ratio is what the unpacker itself costs beside inflating.
    for (int shape = 0; shape < 2; ++shape) {
        const std::string arg = "/" + std::to_string(shape);
        const auto unpack = reporter.times.find("BM_UnpackArchive" + arg);
        const auto inflate = reporter.times.find("BM_ZlibInflate" + arg);
        if (unpack != reporter.times.end() && inflate != reporter.times.end() && inflate->second.real > 0 &&
            inflate->second.cpu > 0) {
            std::printf("%s: UnpackArchive / zlib inflate: %.2f real time, %.2f CPU time (%.1f MB unpacked)\n",
                        kShapes[shape].name, unpack->second.real / inflate->second.real,
                        unpack->second.cpu / inflate->second.cpu, double(package(shape).unpackedSize) / (1024 * 1024));
        }
    }
    benchmark::Shutdown();
    return 0;
}
