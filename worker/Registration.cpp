#include "Registration.h"

#include "ClassRegistry.h"
#include "Factory.h"
#include "FetchwellIdentity.h"

#include "FetchwellFactoryAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

// How long the worker stays without objects before it ends.
constexpr int kLingerMs = 30000;
// How often the worker checks that its bus connection is still open.
constexpr int kBusCheckMs = 500;

bool registerProgram(const QString& program)
{
    return ClassRegistry().registerLocal(Fetchwell::kClassId, Fetchwell::kProgId, program, Fetchwell::kBusName);
}

} // namespace

bool RegisterServer()
{
    return registerProgram(QCoreApplication::applicationFilePath());
}

bool UnregisterServer()
{
    return ClassRegistry().unregisterClass(Fetchwell::kClassId);
}

int RunServer()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fetchwell: no session bus to serve on (see fetchwell --help)\n");
        return 1;
    }
    int result = 0;
    {
        Factory factory(bus, kLingerMs);
        new FetchwellFactoryAdaptor(&factory);
        // The object first, so a client that sees the name can call it at once.
        if (!bus.registerObject(Fetchwell::kFactoryPath, &factory, QDBusConnection::ExportAdaptors)) {
            return 1;
        }
        // Another worker owns the name: it serves.
        if (bus.interface()->registerService(Fetchwell::kBusName, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement) !=
            QDBusConnectionInterface::ServiceRegistered) {
            bus.unregisterObject(Fetchwell::kFactoryPath);
            return 1;
        }
        // As a self-registering server does: the class registry names the program that runs. Its
        // synced writes run beside the loop, so the client that started us is served meanwhile.
        std::thread registering(registerProgram, QCoreApplication::applicationFilePath());
        QObject::connect(&factory, &Factory::idle, qApp, &QCoreApplication::quit);
        // Without its bus the worker can neither be reached nor learn that its clients left.
        QTimer busWatch;
        QObject::connect(&busWatch, &QTimer::timeout, qApp, [&bus] {
            if (!bus.isConnected()) {
                QCoreApplication::exit(1);
            }
        });
        busWatch.start(kBusCheckMs);
        result = QCoreApplication::exec();
        registering.join();
        bus.unregisterService(Fetchwell::kBusName);
        bus.unregisterObject(Fetchwell::kFactoryPath);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
