// The worker's own cost of a request: from WebServiceConnect to DoneWebService for a trivial
// answer from a local server, less the fixed 50 ms delay before a request runs. Needs a session
// bus: run it under `dbus-run-session -- ./bench_fetchwell`.
#include "FetchwellClient.h"
#include "FetchwellIdentity.h"
#include "TestHttpServer.h"
#include "XmlDocument.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr double kDelaySeconds = 0.050;

const std::string kAnswer = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                            "<pingResponse xmlns=\"http://ws.example/Common\"><pingResult>ok</pingResult>"
                            "</pingResponse></soap:Body></soap:Envelope>";

// Counts its callbacks and ends the wait when the expected number has come.
class Window : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void DoneWebService(const XmlDocument* Document, QString&)
    {
        answered += Document ? 1 : 0;
        if (++done >= expected) {
            loop.quit();
        }
    }
    int expected = 0;
    int done = 0;
    int answered = 0;
    QEventLoop loop;
};

TestHttpServer& server()
{
    static TestHttpServer s;
    static const bool routed = [] {
        s.onPost("/svc/Common.asmx", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kAnswer, "text/xml; charset=utf-8");
        });
        return true;
    }();
    (void)routed;
    return s;
}

// Sends `inFlight` requests at once and waits for all their callbacks.
void runRequests(benchmark::State& state, int inFlight)
{
    const QString endpoint = server().url("/svc/Common.asmx");
    Window window;
    std::minstd_rand random(7);
    for (auto _ : state) {
        // Each iteration starts at a random point of the worker's timer grain: a coarse timer
        // fires up to 5 % early or late by where it falls, and back-to-back iterations would
        // lock on to the early side.
        state.PauseTiming();
        QThread::usleep(std::uniform_int_distribution<unsigned>(0, 50'000)(random));
        state.ResumeTiming();
        window.expected = inFlight;
        window.done = 0;
        window.answered = 0;
        std::vector<std::unique_ptr<FetchwellThread>> workers;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < inFlight; ++i) {
            auto worker = FetchwellThread::create();
            worker->setForm(&window);
            worker->setCaption("Bench");
            worker->WebServiceConnect(endpoint, "http://ws.example/Common", "ping", "");
            workers.push_back(std::move(worker));
        }
        QTimer::singleShot(30000, &window.loop, &QEventLoop::quit);
        window.loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (window.answered != inFlight) {
            state.SkipWithError("a request went unanswered");
            break;
        }
        state.SetIterationTime(std::max(0.0, seconds - kDelaySeconds));
    }
    state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_OneRequest(benchmark::State& state)
{
    runRequests(state, 1);
}
BENCHMARK(BM_OneRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FiftyInFlight(benchmark::State& state)
{
    runRequests(state, 50);
}
BENCHMARK(BM_FiftyInFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // A registry of its own, naming the fetchwell of this build.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no session bus: run under dbus-run-session\n");
        return 1;
    }
    if (QProcess::execute(QStringLiteral(FETCHWELL_PROGRAM), {QStringLiteral("--regserver")}) != 0) {
        std::fprintf(stderr, "cannot register %s\n", FETCHWELL_PROGRAM);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the worker, and waits for the bus to say so before the program goes.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = bus->servicePid(Fetchwell::kBusName);
    if (pid.isValid()) {
        ::kill(pid_t(pid.value()), SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (bus->isServiceRegistered(Fetchwell::kBusName) && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
    }
    return 0;
}

#include "BenchFetchwell.moc"
