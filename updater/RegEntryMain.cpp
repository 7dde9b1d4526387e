// regentry register|unregister LIBRARY [FOLDER]: calls the library's DllRegisterServer
// (DllUnregisterServer) for the updater, which runs it in its own process group and stops it after a
// time-out. The exit status says how far it got; the entry's own result is not looked at.
#include "FileBelow.h"
#include "RegEntryStatus.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The folder this program lies in: the program folder, when nobody names another.
std::string ownFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path, std::size_t(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc != 3 && argc != 4) ||
        (std::strcmp(argv[1], "register") != 0 && std::strcmp(argv[1], "unregister") != 0)) {
        std::fprintf(stderr, "usage: regentry register|unregister LIBRARY [FOLDER]\n"
                             "LIBRARY lies below FOLDER (by default the folder regentry lies in) and is reached\n"
                             "from it without following any link.\n");
        return ServerRegistration::HelperUsage;
    }
    const bool unregister = std::strcmp(argv[1], "unregister") == 0;
    const std::string folder = argc == 4 ? std::string(argv[3]) : ownFolder();
    // Never through a link: the updater registers the files it wrote, not what a link points to.
    const FileBelow below(folder.c_str(), argv[2]);
    if (!below.isOpen()) {
        std::fprintf(stderr, "regentry: %s: not a file reached from %s without a link\n", argv[2], folder.c_str());
        return ServerRegistration::HelperDoesNotLoad;
    }
    // Loaded from the folder just walked, so no folder on the way can have been swapped since. A
    // path, not the descriptor, so that the library learns its own name and finds what lies beside it.
    if (fchdir(below.folderFd()) != 0) {
        std::fprintf(stderr, "regentry: %s: its folder cannot be entered\n", argv[2]);
        return ServerRegistration::HelperDoesNotLoad;
    }
    const std::string here = "./" + below.name();
    void* library = dlopen(here.c_str(), RTLD_NOW | RTLD_LOCAL);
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
