#pragma once

#include <QString>

// The ticker's start-up: finds its server, fills program state, reports to the service, builds
// and shows the ticker window with its tray icon, and fetches the updater file.
namespace Startup {

// Runs start-up from the program folder ProgramFolder. False when the program was ended during
// it (no server answered); the ticker window then does not exist.
bool Main(const QString& ProgramFolder);

} // namespace Startup
