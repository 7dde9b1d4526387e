// The library's entry points as an in-process server: class object, unload check, registration.
#include "ClassRegistry.h"
#include "DisplayMsg.h"
#include "Globals.h"

#include <QFileInfo>

#include <atomic>
#include <dlfcn.h>

// Default visibility and C linkage export the entry points under their plain names, so they can be
// found by name in the loaded library.
#define POPUP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Reference counted from 1 at creation; it counts itself as a live object for its whole life, so
// DllCanUnloadNow answers False while any factory exists.
class DisplayMsgFactory final : public InprocClassFactory
{
public:
    DisplayMsgFactory() { Globals::addLiveObject(); }

    Inproc::Result QueryInterface(const char* interfaceId, void** object) override
    {
        if (!object) {
            return Inproc::Pointer;
        }
        *object = nullptr;
        // Only the class-factory and base interfaces are given out; the AddRef below is the
        // reference the caller now owns.
        if (!Inproc::sameId(interfaceId, Inproc::IID_IClassFactory) &&
            !Inproc::sameId(interfaceId, Inproc::IID_IUnknown)) {
            return Inproc::NoInterface;
        }
        AddRef();
        *object = static_cast<InprocClassFactory*>(this);
        return Inproc::Ok;
    }
    unsigned long AddRef() override { return ++m_references; }
    unsigned long Release() override
    {
        const unsigned long left = --m_references;
        if (left == 0) {
            // The destructor is private, so Release is the only way a factory is deleted.
            delete this;
        }
        return left;
    }
    Inproc::Result CreateInstance(const char* interfaceId, void** object) override
    {
        if (!object) {
            return Inproc::Pointer;
        }
        // Whether interfaceId is answered is left to the new object's own QueryInterface.
        const InprocPtr<_DisplayMsg> instance = DisplayMsg::create();
        return instance->QueryInterface(interfaceId, object);
    }
    Inproc::Result LockServer(bool lock) override
    {
        // A lock counts as one more live object, keeping the library from unloading until the
        // matching unlock.
        lock ? Globals::addLiveObject() : Globals::removeLiveObject();
        return Inproc::Ok;
    }

private:
    ~DisplayMsgFactory() { Globals::removeLiveObject(); }

    std::atomic<unsigned long> m_references{1};
};

QString thisLibrary()
{
    Dl_info info{};
    // dladdr on a function inside this library yields the path of the shared object it was loaded
    // from.
    if (!dladdr(reinterpret_cast<const void*>(&thisLibrary), &info) || !info.dli_fname) {
        return {};
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

} // namespace

POPUP_EXPORT Inproc::Result DllGetClassObject(const char* classId, const char* interfaceId, void** object)
{
    if (!object) {
        return Inproc::Pointer;
    }
    *object = nullptr;
    if (!Inproc::sameId(classId, Popup::CLSID_DisplayMsg)) {
        return Inproc::ClassNotAvailable;
    }
    // The factory starts with one reference; QueryInterface adds one for the caller and the
    // Release below drops the creation one, so a refused interface leaves the factory deleting
    // itself.
    auto* factory = new DisplayMsgFactory();
    const Inproc::Result result = factory->QueryInterface(interfaceId, object);
    factory->Release();
    return result;
}

POPUP_EXPORT Inproc::Result DllCanUnloadNow()
{
    // Counts come from Globals, shared by factories, locks and pop-up windows.
    return Globals::liveObjects() == 0 ? Inproc::Ok : Inproc::False;
}

POPUP_EXPORT Inproc::Result DllRegisterServer()
{
    const QString path = thisLibrary();
    // Without a path of its own the library reports failure before the registry is touched.
    if (path.isEmpty() ||
        !ClassRegistry().registerInproc(QLatin1String(Popup::CLSID_DisplayMsg), QLatin1String(Popup::ProgId), path)) {
        return Inproc::RegisterClassFailed;
    }
    return Inproc::Ok;
}

POPUP_EXPORT Inproc::Result DllUnregisterServer()
{
    return ClassRegistry().unregisterClass(QLatin1String(Popup::CLSID_DisplayMsg)) ? Inproc::Ok
                                                                                   : Inproc::RegisterClassFailed;
}
