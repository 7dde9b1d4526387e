// regsvr [-u] LIBRARY...: registers (or with -u unregisters) in-process server libraries by calling
// their DllRegisterServer (DllUnregisterServer). Exit status 0 when every call succeeded.
#include "InprocServer.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool unregister = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-u") == 0) {
        unregister = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: regsvr [-u] LIBRARY...\n");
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
