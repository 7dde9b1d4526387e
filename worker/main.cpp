#include "Registration.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QLatin1String("--regserver"))) {
        return RegisterServer() ? 0 : 1;
    }
    if (arguments.contains(QLatin1String("--unregserver"))) {
        return UnregisterServer() ? 0 : 1;
    }
    return RunServer();
}
