#pragma once

#include <cctype>
#include <cstdint>

// Our stand-in for in-process COM objects. Lifetime follows COM's rules:
// - An object starts with one reference, owned by whoever received it (from DllGetClassObject,
//   CreateInstance or QueryInterface). Each copy of the pointer that is kept takes AddRef; each owner
//   calls Release exactly once when done. The object deletes itself when the count reaches 0.
// - Never delete an object through its interface pointer; destructors are not part of the interface.
// - A library stays loaded while DllCanUnloadNow says False (any object, class object lock or window
//   of it alive); our hosts never unload a server library before the process ends.
// Interfaces are C++ abstract classes shared by the library and its hosts, so their method order is
// the binary contract: add methods only at the end.
namespace Inproc {

using Result = std::int32_t;

constexpr Result Ok = 0;
constexpr Result False = 1;
constexpr Result NoInterface = static_cast<Result>(0x80004002u);
constexpr Result Pointer = static_cast<Result>(0x80004003u);
constexpr Result Fail = static_cast<Result>(0x80004005u);
constexpr Result ClassNotAvailable = static_cast<Result>(0x80040111u);
constexpr Result RegisterClassFailed = static_cast<Result>(0x80040201u);

constexpr char IID_IUnknown[] = "{00000000-0000-0000-C000-000000000046}";
constexpr char IID_IClassFactory[] = "{00000001-0000-0000-C000-000000000046}";

// Entry points a server library exports with C linkage, under these names.
constexpr char GetClassObjectName[] = "DllGetClassObject";
constexpr char CanUnloadNowName[] = "DllCanUnloadNow";
constexpr char RegisterServerName[] = "DllRegisterServer";
constexpr char UnregisterServerName[] = "DllUnregisterServer";
using GetClassObjectFn = Result (*)(const char* classId, const char* interfaceId, void** object);
using CanUnloadNowFn = Result (*)();
using RegisterServerFn = Result (*)();

// Class and interface IDs in their braced text form, compared without regard to case.
inline bool sameId(const char* a, const char* b)
{
    if (!a || !b) {
        return false;
    }
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

} // namespace Inproc

class InprocUnknown
{
public:
    // On success `object` holds a new reference to the asked interface; otherwise it is null.
    virtual Inproc::Result QueryInterface(const char* interfaceId, void** object) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;

protected:
    ~InprocUnknown() = default;
};

// The class object that DllGetClassObject hands out.
class InprocClassFactory : public InprocUnknown
{
public:
    virtual Inproc::Result CreateInstance(const char* interfaceId, void** object) = 0;
    // While locked, DllCanUnloadNow says False.
    virtual Inproc::Result LockServer(bool lock) = 0;

protected:
    ~InprocClassFactory() = default;
};
