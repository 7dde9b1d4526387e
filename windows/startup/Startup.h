#pragma once

#include "frmDesktop.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class WebServiceWorker;

// The ticker's start-up: finds its server, fills program state, reports to the service, builds
// and shows the ticker window with its tray icon, and fetches the updater file.
namespace Startup {

// The exit status of a start-up that reached no server, so a launcher sees the failure.
constexpr int NoServerExitCode = 1;

// Runs start-up from the program folder ProgramFolder. False when the program was ended during
// it (no server answered); the ticker window then does not exist. Services are the ticker
// window's; its worker objects also fetch the updater file.
bool Main(const QString& ProgramFolder, frmDesktop::Services Services = {});

// Fetches the updater file into the program folder through a worker of CreateWorker (empty: the
// worker program's) while the progress window says so, and returns when the worker called back,
// the ticker window Desktop is gone or the program is ending. The progress window goes as soon as
// the download has ended.
void FetchUpdater(frmDesktop* Desktop, const std::function<std::unique_ptr<WebServiceWorker>()>& CreateWorker);

// Gives a fetched program (a file that is there and not empty, not a link) the run permission
// wherever it can be read; a file that already has it is left alone.
void MakeRunnable(const QString& Program);

// The platform plug-ins to ask for, given QT_QPA_PLATFORM and WAYLAND_DISPLAY; empty leaves Qt's
// choice. On Wayland X11 comes first (windows are placed by position), Wayland itself second.
QByteArray PlatformPlugins(const QByteArray& Requested, const QByteArray& WaylandDisplay);

// The exit status of a program whose folder cannot be used.
constexpr int BadFolderExitCode = 1;

// Before the application object: checks that the folder the program lies in is one it can build
// its paths on (Qt would give an empty folder, and every path would start at "/"). False, said in
// one line on standard error as Program, when not; Started is the command line's program name.
bool PrepareFolder(const char* Program, const char* Started);

// The exit status of a program that found no display to open.
constexpr int NoDisplayExitCode = 1;

// Before the application object: asks for PlatformPlugins' choice and checks that a display of
// those plug-ins opens, with the command line's -platform and -display read as Qt reads them.
// False, said in one line on standard error as Program, when none does (Qt would abort).
bool PrepareDisplay(const char* Program, int argc, char** argv);

} // namespace Startup
