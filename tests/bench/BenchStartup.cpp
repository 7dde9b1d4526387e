// The ticker from its start to its window on screen, against the demo server on loopback, and what
// the ticker and the worker hold in memory after a minute. Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- ./bench_startup
// The window counts as shown when start-up asks for the updater file, which it does right after
// showing the window and its tray icon. Each start is cold: the worker is ended before it.
// fetchwell_kB is 0 when the worker has ended, as it does 30 s after its last request.
// webengine_mapped is 1 when the ticker has the web engine loaded (it must not before a browser window).
#include "DemoPaths.h"
#include "DemoServer.h"
#include "FetchwellIdentity.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include <signal.h>

namespace {

struct Setup
{
    QTemporaryDir home;
    QString folder;
    std::unique_ptr<DemoServer> server;
    std::atomic<int> updaterRequests{0};
    bool ok = false;

    Setup()
    {
        folder = home.filePath("program");
        if (QProcess::execute(ODDMARK_CMAKE, {"--install", ODDMARK_BUILD_DIR, "--prefix", folder}) != 0) {
            return;
        }
        DemoOptions options;
        options.port = 0;
        options.resources = ODDMARK_DEMO_RESOURCES;
        options.log = [this](const QString& line) {
            if (line.contains(QLatin1String("upkeeper.exe"))) {
                ++updaterRequests;
            }
        };
        server = std::make_unique<DemoServer>(options);
        QFile ini(folder + "/desktop.ini");
        ok = server->start() && ini.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
             ini.write("[DESKTOP]\n1URL=" + server->baseUrl().toUtf8() + "\n") > 0;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        return env;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

qint64 workerPid()
{
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(Fetchwell::kBusName);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

void endWorker()
{
    if (const qint64 pid = workerPid(); pid > 0) {
        ::kill(pid_t(pid), SIGTERM);
        for (int i = 0; i < 100 && workerPid() > 0; ++i) {
            QThread::msleep(20);
        }
    }
}

// Resident memory in kilobytes, from /proc.
double residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble();
        }
    }
    return 0;
}

// Whether a library whose path contains the text is mapped into the process.
double mapsContain(qint64 pid, const char* text)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(text) ? 1 : 0;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QThread::msleep(2);
    }
    return true;
}

void BM_StartToTickerShown(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no program folder or demo server");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        endWorker();
        const int before = s.updaterRequests;
        QProcess desktop;
        desktop.setProcessEnvironment(s.environment());
        state.ResumeTiming();

        desktop.start(s.folder + "/desktop", {});
        const bool shown = waitFor([&] { return s.updaterRequests > before; }, 60000);

        state.PauseTiming();
        desktop.kill();
        desktop.waitForFinished();
        if (!shown) {
            state.SkipWithError("the ticker did not come up");
            break;
        }
        state.ResumeTiming();
    }
    endWorker();
}
BENCHMARK(BM_StartToTickerShown)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ResidentMemoryAfterAMinute(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no program folder or demo server");
        return;
    }
    for (auto _ : state) {
        endWorker();
        QProcess desktop;
        desktop.setProcessEnvironment(s.environment());
        desktop.start(s.folder + "/desktop", {});
        // The worker ends 30 s after its last request, so its largest size on the way is kept too.
        double workerPeak = 0;
        for (int second = 0; second < 60; ++second) {
            QThread::sleep(1);
            workerPeak = std::max(workerPeak, residentKb(workerPid()));
        }
        state.counters["desktop_kB"] = residentKb(desktop.processId());
        // The web engine comes with the first browser window only; the ticker alone must not carry it.
        state.counters["webengine_mapped"] = mapsContain(desktop.processId(), "libQt6WebEngine");
        state.counters["fetchwell_kB"] = residentKb(workerPid());
        state.counters["fetchwell_peak_kB"] = workerPeak;
        desktop.kill();
        desktop.waitForFinished();
    }
    endWorker();
}
BENCHMARK(BM_ResidentMemoryAfterAMinute)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
