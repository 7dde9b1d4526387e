#include "Pump.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    const QByteArray platform = Startup::PlatformPlugins(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Desktop"));
    // The ticker is often hidden while a pop-up or the progress window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    Pump::setHook([] { QCoreApplication::processEvents(); });

    if (!Startup::Main(QCoreApplication::applicationDirPath())) {
        return Startup::NoServerExitCode;
    }
    return QApplication::exec();
}
