// regsvr [-u] LIBRARY...: registers (or with -u unregisters) in-process server libraries by calling
// their DllRegisterServer (DllUnregisterServer). Exit status 0 when every call succeeded.
#include "InprocServer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] = "usage: regsvr [-u] LIBRARY...\n"
                          "Registers each in-process server library by calling its DllRegisterServer;\n"
                          "with -u unregisters it through DllUnregisterServer. Exit status 0 when\n"
                          "every call succeeded, 1 when one failed, 2 for a wrong command line.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool unregister = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-u") == 0) {
        unregister = true;
        first = 2;
    }
    // A library is named by a path: anything else that starts with "-" is an option we do not take.
    bool unknownOption = false;
    for (int i = first; i < argc; ++i) {
        unknownOption = unknownOption || argv[i][0] == '-';
    }
    if (first >= argc || unknownOption) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        QString error;
        const Inproc::Result result =
            InprocServer::registerLibrary(QString::fromLocal8Bit(argv[i]), unregister, &error);
        if (result != Inproc::Ok) {
            std::fprintf(stderr, "regsvr: %s: %s (0x%08x)\n", argv[i], qPrintable(error), unsigned(result));
            status = 1;
        }
    }
    return status;
}
