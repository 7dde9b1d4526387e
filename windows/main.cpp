#include "Pump.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Windows are placed by position, which a Wayland compositor does not allow.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Desktop"));
    // The ticker is often hidden while a pop-up or the progress window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    Pump::setHook([] { QCoreApplication::processEvents(); });

    if (!Startup::Main(QCoreApplication::applicationDirPath())) {
        return 0;
    }
    return QApplication::exec();
}
