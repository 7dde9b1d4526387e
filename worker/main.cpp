/*
 * Entry point of the worker program. It answers --help before Qt starts and checks that its own
 * executable path is usable. It then creates the application object, selects the curl transfer,
 * and registers, unregisters or runs the bus server, returning that step's result as the exit
 * status.
 */
#include "CurlTransfer.h"
#include "FolderCheck.h"
#include "Registration.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] = "Usage: fetchwell [--regserver | --unregserver | --help]\n"
                     "\n"
                     "The Oddmark request worker: it makes the ticker's downloads and web-service calls, each on a\n"
                     "thread of its own, and is reached over the session bus (D-Bus). The ticker starts it when it\n"
                     "needs it, from the path in the class registry or else from beside itself; it ends 30 seconds\n"
                     "after its last object is gone. Started by hand, it serves on the session bus that\n"
                     "DBUS_SESSION_BUS_ADDRESS names.\n"
                     "\n"
                     "  --regserver    enter fetchwell in the class registry (~/.config/oddmark/registry) and end\n"
                     "  --unregserver  remove it from the class registry and end\n"
                     "  --help         show this text\n";

} // namespace

int main(int argc, char** argv)
{
    // Before the application object, so the help needs neither a bus nor a display.
    for (int i = 1; i < argc; ++i) {
        // The help flag is honoured at any position and ends the program before every other flag.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    // Its own path goes into the class registry: one Qt cannot hold would enter an empty one.
    bool tooLong = false;
    const QByteArray program = FolderCheck::ownProgram(&tooLong);
    // ownProgram sets tooLong, and unusable returns a non-empty message when the path cannot be
    // used; the program then ends with status 1 before registering or serving.
    if (const QString unusable = FolderCheck::unusable(program, tooLong, argc > 0 ? argv[0] : "");
        !unusable.isEmpty()) {
        std::fprintf(stderr, "fetchwell: %s\n", qPrintable(unusable));
        return 1;
    }
    QCoreApplication app(argc, argv);
    // Runs once after the application object exists and before whichever mode follows.
    CurlTransfer::use();
    const QStringList arguments = QCoreApplication::arguments();
    // When both flags are given, --regserver wins.
    if (arguments.contains(QLatin1String("--regserver"))) {
        return RegisterServer() ? 0 : 1;
    }
    if (arguments.contains(QLatin1String("--unregserver"))) {
        return UnregisterServer() ? 0 : 1;
    }
    // With neither flag the program serves, and the server's return value becomes the exit status.
    return RunServer();
}
