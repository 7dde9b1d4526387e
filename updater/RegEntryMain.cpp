// regentry register|unregister LIBRARY: calls the library's DllRegisterServer (DllUnregisterServer)
// for the updater, which runs it in its own process group and stops it after a time-out. The exit
// status says how far it got; the entry's own result is not looked at.
#include "RegEntryStatus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "register") != 0 && std::strcmp(argv[1], "unregister") != 0)) {
        std::fprintf(stderr, "usage: regentry register|unregister LIBRARY\n");
        return ServerRegistration::HelperUsage;
    }
    const bool unregister = std::strcmp(argv[1], "unregister") == 0;
    // Never a link: the updater registers the files it wrote, not what a link points to.
    struct stat st
    {};
    if (lstat(argv[2], &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "regentry: %s: not a file\n", argv[2]);
        return ServerRegistration::HelperDoesNotLoad;
    }
    void* library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "regentry: %s\n", dlerror());
        return ServerRegistration::HelperDoesNotLoad;
    }
    void* entry = dlsym(library, unregister ? "DllUnregisterServer" : "DllRegisterServer");
    if (!entry) {
        return ServerRegistration::HelperNoEntry;
    }
    reinterpret_cast<std::int32_t (*)()>(entry)();
    return ServerRegistration::HelperEntryReturned;
}
