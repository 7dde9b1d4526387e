#include "Pump.h"
#include "Startup.h"
#include "frmPreferences.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    const QByteArray platform = Startup::PlatformPlugins(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    // The web view, loaded with the first browser window, shares OpenGL contexts, which must be
    // asked for before the application exists; as root its sandbox cannot run.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Desktop"));
    // The ticker is often hidden while a pop-up or the progress window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    Pump::setHook([] { QCoreApplication::processEvents(); });
    frmPreferences::installOpener();

    if (!Startup::Main(QCoreApplication::applicationDirPath())) {
        return Startup::NoServerExitCode;
    }
    return QApplication::exec();
}
