#include "Pump.h"
#include "QtTransfer.h"
#include "SoundPlayer.h"
#include "Startup.h"
#include "frmPreferences.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

const char kHelp[] = "Usage: desktop [--help]\n"
                     "\n"
                     "The Oddmark ticker: a skinned window with the sportsbook's line moves, news, messages and\n"
                     "promotions; it is not kept above other windows (only its alerts and balloons are). It reads\n"
                     "desktop.ini in its own folder, takes the first server listed there that answers, fetches its\n"
                     "skin and sounds from it and shows the ticker.\n"
                     "\n"
                     "It needs a display (X11; on Wayland it runs through XWayland, or on Wayland itself where Qt's\n"
                     "Wayland plug-in is installed) and a session bus, on which it starts the request worker\n"
                     "fetchwell from the path the registry names, or else from beside itself. The settings are in\n"
                     "desktop.ini; the entries of fetchwell and of the pop-up library libPopup.so are in\n"
                     "~/.config/oddmark/registry, which is also where the proxy and user-agent settings are read\n"
                     "from (never written).\n"
                     "\n"
                     "Exit status: 0 when the ticker was closed; 1 when its folder's path cannot be used, no display\n"
                     "could be opened (this comes first: the other options are read once a display has opened) or\n"
                     "no server answered; 2 for a command line it does not take.\n";

constexpr int kUsageExitCode = 2;

} // namespace

int main(int argc, char** argv)
{
    // The ticker's look for an audio device, run in a process of its own: no display needed.
    // Any other form is a mistake, and must not start a second ticker.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], SoundPlayer::kCheckOption) != 0) {
            continue;
        }
        if (argc != 3 || i != 1) {
            std::fprintf(stderr, "desktop: %s takes one plug-in path\n", SoundPlayer::kCheckOption);
            return kUsageExitCode;
        }
        QCoreApplication app(argc, argv);
        return SoundPlayer::checkForDevice(QString::fromLocal8Bit(argv[2]));
    }
    // Before the application object, so the help needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    if (!Startup::PrepareFolder("desktop", argc > 0 ? argv[0] : "")) {
        return Startup::BadFolderExitCode;
    }
    if (!Startup::PrepareDisplay("desktop", argc, argv)) {
        return Startup::NoDisplayExitCode;
    }
    // The web view, loaded with the first browser window, cannot run its sandbox as root.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The ticker's paints are small strips many times a second. Through shared memory each one
    // waits for the X server to finish the one before (a round trip per paint); sent over the
    // connection they cost the program and the server about a quarter less.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // The game label takes a window of its own for its fades; its siblings need none.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -session, ...) out of the command line by now.
    if (const QStringList rest = QCoreApplication::arguments().mid(1); !rest.isEmpty()) {
        std::fprintf(stderr, "desktop: unknown option: %s\n\n%s", qPrintable(rest.first()), kHelp);
        return kUsageExitCode;
    }
    QApplication::setApplicationName(QStringLiteral("Desktop"));
    QtTransfer::use();
    // The ticker is often hidden while a pop-up or the progress window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    Pump::setHook([] { QCoreApplication::processEvents(); });
    frmPreferences::installOpener();

    if (!Startup::Main(QCoreApplication::applicationDirPath())) {
        return Startup::NoServerExitCode;
    }
    return QApplication::exec();
}
