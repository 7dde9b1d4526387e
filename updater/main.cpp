/*
 * The updater program's entry: it turns away any argument but a lone help flag before a display is
 * needed, readies the program folder and the display, then sets up Qt, the curl transfers and the
 * event pump. It runs mVersion::Main with a registrar that runs the regentry helper beside the
 * program and a launcher that starts the ticker detached, and turns the Outcome into the exit
 * status.
 */
#include "CurlTransfer.h"
#include "Pump.h"
#include "ServerRegistration.h"
#include "Startup.h"
#include "Updater.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kUsage[] =
    "Usage: upkeeper\n"
    "\n"
    "The updater of the desktop ticker. It brings the program folder it lies in up to date and\n"
    "starts the ticker: it finds the server named in desktop.ini beside it, downloads the version\n"
    "package desktop.zip when it changed since the last update, replaces and registers the program\n"
    "files, and starts the ticker program desktop. It takes no options and needs a display.\n"
    "\n"
    "Exit status: 0 when the ticker was started, 1 when its folder's path cannot be used, no display\n"
    "could be opened or no server answered, 2 for a command line it does not take, 3 when the\n"
    "ticker could not be started.\n";

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before anything needs a display.
    if (argc > 1) {
        // Help only for exactly one argument; "-h" followed by more arguments counts as unknown,
        // and the message names only the first argument.
        const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
        if (!help) {
            std::fprintf(stderr, "upkeeper: unknown option: %s\n\n", argv[1]);
        }
        // Help goes to stdout with status 0; any other command line goes to stderr with
        // UsageExitCode (2).
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : mVersion::UsageExitCode;
    }
    if (!Startup::PrepareFolder("upkeeper", argc > 0 ? argv[0] : "")) {
        return Startup::BadFolderExitCode;
    }
    if (!Startup::PrepareDisplay("upkeeper", argc, argv)) {
        return Startup::NoDisplayExitCode;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Upkeeper"));
    CurlTransfer::use();
    QApplication::setQuitOnLastWindowClosed(false);
    // No event loop is run here, so waits that call the pump are what handle Qt events meanwhile.
    Pump::setHook([] { QCoreApplication::processEvents(); });

    const QString folder = QCoreApplication::applicationDirPath();
    // The helper and the folder that bounds link-free lookups are both the program's own folder;
    // the time-out stays the default.
    HelperRegistrar registrar({.helper = folder + QStringLiteral("/regentry"), .folder = folder});
    mVersion::Environment environment;
    environment.appPath = folder;
    environment.registrar = &registrar;
    // Captures folder by reference, which holds because both live until main returns; the ticker
    // starts with that folder as its working directory.
    environment.launch = [&folder](const QString& program) {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, {}, folder, &pid)) {
            std::fprintf(stderr, "upkeeper: %s did not start\n", qPrintable(program));
            return false;
        }
        // Whoever started the updater can follow the ticker it leaves behind.
        std::fprintf(stderr, "upkeeper: started %s (pid %lld)\n", qPrintable(program), pid);
        return true;
    };
    // The status tells a launcher whether the ticker runs.
    switch (mVersion::Main(environment)) {
    case mVersion::Outcome::Started:
        return 0;
    case mVersion::Outcome::NoServer:
        return mVersion::NoServerExitCode;
    case mVersion::Outcome::NotStarted:
        break;
    }
    // Reached for NotStarted.
    return mVersion::NotStartedExitCode;
}
