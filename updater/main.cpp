#include "CurlTransfer.h"
#include "Pump.h"
#include "ServerRegistration.h"
#include "Startup.h"
#include "Updater.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>

int main(int argc, char** argv)
{
    const QByteArray platform = Startup::PlatformPlugins(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Upkeeper"));
    CurlTransfer::use();
    QApplication::setQuitOnLastWindowClosed(false);
    Pump::setHook([] { QCoreApplication::processEvents(); });

    const QString folder = QCoreApplication::applicationDirPath();
    HelperRegistrar registrar({folder + QStringLiteral("/regentry")});
    mVersion::Environment environment;
    environment.appPath = folder;
    environment.registrar = &registrar;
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
    // Without a server nothing was started: the status tells a launcher so, as the ticker's does.
    return mVersion::Main(environment) ? 0 : Startup::NoServerExitCode;
}
