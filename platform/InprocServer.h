#pragma once

#include "ClassRegistry.h"
#include "InprocUnknown.h"

#include <QString>

#include <utility>

// Owns one reference to an in-process object and releases it when it goes.
template <class T>
class InprocPtr
{
public:
    InprocPtr() = default;
    // Takes over a reference the caller owns.
    explicit InprocPtr(T* adopted) : m_p(adopted) {}
    InprocPtr(const InprocPtr& other) : m_p(other.m_p)
    {
        if (m_p) {
            m_p->AddRef();
        }
    }
    InprocPtr(InprocPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    InprocPtr& operator=(InprocPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~InprocPtr() { reset(); }

    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr)) {
            p->Release();
        }
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// The host side of in-process servers: the class registry names the library, the library is loaded
// (and stays loaded for the rest of the process) and its class object makes the object.
namespace InprocServer {

// A new object of the class registered under `progId`, as `interfaceId`, with one reference for the
// caller; null with `error` set when the class is not registered, the library does not load or does
// not export DllGetClassObject, or the class object refuses.
void* createInstance(const QString& progId, const char* interfaceId, QString* error = nullptr,
                     const ClassRegistry& registry = ClassRegistry());

template <class T>
InprocPtr<T> create(const QString& progId, const char* interfaceId, QString* error = nullptr,
                    const ClassRegistry& registry = ClassRegistry())
{
    return InprocPtr<T>(static_cast<T*>(createInstance(progId, interfaceId, error, registry)));
}

// Loads the library and calls its DllRegisterServer (or DllUnregisterServer); Fail with `error` set
// when it does not load or lacks the entry.
Inproc::Result registerLibrary(const QString& libraryPath, bool unregister = false, QString* error = nullptr);

} // namespace InprocServer
