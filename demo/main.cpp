/*
 * Runs the demo sportsbook server from the command line. It parses the options into DemoOptions,
 * picks the log sink, applies the per-method delay, fault and drop switches to the server, and
 * then starts it. The main thread then waits for SIGINT or SIGTERM, stops the server and exits.
 * Exit code 2 means a bad command line or a log that cannot be written; 1 means the server would
 * not start.
 */
#include "DemoPaths.h"
#include "DemoServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

// Turns each repeated value of one switch into a MethodBehaviour for its method; kind is "delay",
// "fault" or "drop" and picks the field that gets set. It returns false after printing the first
// value that does not parse, and main then exits with code 2.
bool applySwitches(DemoServer& server, const QStringList& values, const char* kind)
{
    for (const QString& value : values) {
        MethodBehaviour how;
        QString method = value;
        if (qstrcmp(kind, "delay") == 0) {
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            bool ok = false;
            // A delay value must read METHOD=MS. Without "=", ok stays false, so a bare method
            // name is rejected, as are a non-number and a negative value; "A=250" gives method A
            // and 250 ms.
            how.delayMs = eq < 0 ? 0 : value.mid(eq + 1).toInt(&ok);
            if (!ok || how.delayMs < 0) {
                std::fprintf(stderr, "oddmark-demo: --delay wants METHOD=MILLISECONDS, not %s\n", qPrintable(value));
                return false;
            }
            method = value.left(eq);
        }
        // Only the flag named by kind is set. For fault and drop, the whole value is the method
        // name.
        how.fault = qstrcmp(kind, "fault") == 0;
        how.drop = qstrcmp(kind, "drop") == 0;
        server.setBehaviour(method, how);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so only the wait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Without the block, the default action would end the process at once and skip server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oddmark-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Oddmark demo sportsbook, for the ticker and its tests. It serves\n"
                       "  /desktop.asp         the parameter page\n"
                       "  /Common.asmx         the SOAP service (its WSDL at /Common.asmx?WSDL)\n"
                       "  /resources/NAME      the resource packages and files\n"
                       "  /book/default.asp    the sportsbook's pages\n"
                       "Ctrl+C stops it."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (default: 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 takes any free port (default: 8080)."),
                                  QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption resources(
        QStringLiteral("resources"),
        QStringLiteral("Folder whose sub-folders NAME become the packages NAME.zip and whose files are served as "
                       "they are (default: the skins and sounds drawn at build time, %1).")
            .arg(QStringLiteral(ODDMARK_DEMO_RESOURCES)),
        QStringLiteral("folder"), QStringLiteral(ODDMARK_DEMO_RESOURCES));
    const QCommandLineOption version(QStringLiteral("version-folder"),
                                     QStringLiteral("Program folder whose programs and libraries are served as "
                                                    "desktop.zip, and its upkeeper as upkeeper.exe (default: none; "
                                                    "both then answer 404)."),
                                     QStringLiteral("folder"));
    const QCommandLineOption cache(
        QStringLiteral("package-cache"),
        QStringLiteral("Folder that keeps desktop.zip from one start to the next, built again only when the "
                       "version folder's programs change (default: none; built at every start)."),
        QStringLiteral("folder"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Request log file, appended to; each run starts with a line naming it (default: standard "
                       "error; \"-\": no log)."),
        QStringLiteral("file"));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Answer the SOAP method METHOD after MS milliseconds (repeatable)."),
                                   QStringLiteral("method=ms"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Answer the SOAP method METHOD with a SOAP Fault (repeatable)."),
                                   QStringLiteral("method"));
    const QCommandLineOption drop(
        QStringLiteral("drop"),
        QStringLiteral("Send the headers of METHOD's answers, then close the connection (repeatable)."),
        QStringLiteral("method"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the schedule and the line moves (default: today's date)."),
                                  QStringLiteral("number"));
    parser.addOptions({address, port, resources, version, cache, log, delay, fault, drop, seed});
    parser.process(app);

    DemoOptions options;
    options.address = parser.value(address);
    bool ok = false;
    // Port 0 passes, letting the server take any free port. Text, negatives or values above 65535
    // end the program with code 2.
    options.port = parser.value(port).toInt(&ok);
    if (!ok || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "oddmark-demo: bad port %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    options.resources = parser.value(resources);
    options.versionFolder = parser.value(version);
    options.packageCache = parser.value(cache);
    // Without --seed, the seed is today's Julian day number, so every run on the same day
    // schedules the same games. A seed that does not parse as an unsigned number becomes 0.
    options.seed = parser.isSet(seed) ? parser.value(seed).toUInt() : quint32(QDate::currentDate().toJulianDay());

    QFile logFile;
    const QString logName = parser.value(log);
    // An empty --log writes to standard error through the same QFile. "-" leaves the file closed,
    // so options.log stays unset and nothing is logged.
    if (logName.isEmpty()) {
        logFile.open(stderr, QIODevice::WriteOnly);
    } else if (logName != QLatin1String("-")) {
        logFile.setFileName(logName);
        if (!logFile.open(QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "oddmark-demo: cannot write the log %s\n", qPrintable(logName));
            return 2;
        }
    }
    if (logFile.isOpen()) {
        // A log file gathers many runs: each starts with a line that names it.
        logFile.write(QStringLiteral("--- %1 oddmark-demo (process %2) starting on %3:%4\n")
                          .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                          .arg(QCoreApplication::applicationPid())
                          .arg(options.address)
                          .arg(options.port)
                          .toUtf8());
        logFile.flush();
        // Captures logFile by reference. server is declared after logFile and so is destroyed
        // before it, which keeps the reference valid for as long as the server can call it.
        // Flushing after each line lets the log be read while the server runs.
        options.log = [&logFile](const QString& line) {
            const QByteArray text =
                QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss ")).toUtf8() + line.toUtf8() + '\n';
            logFile.write(text);
            logFile.flush();
        };
    }

    DemoServer server(options);
    // The switches apply in the order delay, fault, drop, after the server is built and before it
    // starts.
    if (!applySwitches(server, parser.values(delay), "delay") ||
        !applySwitches(server, parser.values(fault), "fault") || !applySwitches(server, parser.values(drop), "drop")) {
        return 2;
    }
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "oddmark-demo: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "oddmark-demo: serving the demo sportsbook on %s (Ctrl+C stops it)\n",
                 qPrintable(server.baseUrl()));

    int received = 0;
    // The main thread parks here instead of running a Qt event loop; only one of the blocked stop
    // signals wakes it.
    sigwait(&stopSignals, &received);
    server.stop();
    std::fprintf(stderr, "oddmark-demo: stopped\n");
    return 0;
}
