/*
 * Gives the host its side of in-process servers. createInstance looks the ProgID up in the class
 * registry, loads the library and resolves its class-object entry. It then asks for the class
 * factory and has the factory make the object. registerLibrary resolves and calls the library's
 * register or unregister entry. Every failure leaves a message in the optional error string and
 * returns null or Fail.
 */
#include "InprocServer.h"

#include <QLibrary>

namespace InprocServer {
namespace {

// A null error pointer means the caller does not want the message.
void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

// Server libraries are never unloaded: objects and windows of theirs may outlive any one caller.
QFunctionPointer resolve(const QString& libraryPath, const char* entry, QString* error)
{
    // The QLibrary is a local object, but destroying it does not unload the library, so the
    // resolved pointers stay valid.
    QLibrary library(libraryPath);
    if (!library.load()) {
        setError(error, library.errorString());
        return nullptr;
    }
    QFunctionPointer fn = library.resolve(entry);
    if (!fn) {
        setError(error, QStringLiteral("%1 does not export %2").arg(libraryPath, QLatin1String(entry)));
    }
    return fn;
}

} // namespace

void* createInstance(const QString& progId, const char* interfaceId, QString* error, const ClassRegistry& registry)
{
    const auto entry = registry.findByProgId(progId);
    if (!entry || entry->libraryPath.isEmpty()) {
        setError(error, QStringLiteral("Class not registered: %1").arg(progId));
        return nullptr;
    }
    const auto getClassObject =
        reinterpret_cast<Inproc::GetClassObjectFn>(resolve(entry->libraryPath, Inproc::GetClassObjectName, error));
    if (!getClassObject) {
        return nullptr;
    }
    // The class ID goes to the library as Latin-1 bytes in its braced text form.
    const QByteArray classId = entry->classId.toLatin1();
    void* factoryPointer = nullptr;
    Inproc::Result result = getClassObject(classId.constData(), Inproc::IID_IClassFactory, &factoryPointer);
    if (result != Inproc::Ok || !factoryPointer) {
        // The result code is shown as eight hex digits, e.g. Fail as "80004005".
        setError(error, QStringLiteral("No class object for %1 (0x%2)").arg(progId).arg(quint32(result), 8, 16));
        return nullptr;
    }
    // The factory's one reference is adopted here and released when the function returns; the new
    // object holds its own reference, which goes to the caller.
    InprocPtr<InprocClassFactory> factory(static_cast<InprocClassFactory*>(factoryPointer));
    void* object = nullptr;
    result = factory->CreateInstance(interfaceId, &object);
    if (result != Inproc::Ok || !object) {
        setError(error, QStringLiteral("%1 refused the interface (0x%2)").arg(progId).arg(quint32(result), 8, 16));
        return nullptr;
    }
    return object;
}

Inproc::Result registerLibrary(const QString& libraryPath, bool unregister, QString* error)
{
    const char* name = unregister ? Inproc::UnregisterServerName : Inproc::RegisterServerName;
    const auto entry = reinterpret_cast<Inproc::RegisterServerFn>(resolve(libraryPath, name, error));
    if (!entry) {
        return Inproc::Fail;
    }
    // The library's own result is passed back unchanged.
    return entry();
}

} // namespace InprocServer
