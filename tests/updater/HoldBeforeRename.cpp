// Linked into the tests' own copy of the updater, never into the one installed:
// ODDMARK_UPKEEPER_HOLD_RENAME=k holds it just before the k-th rename that puts a file in place
// (the package, each program file, the stamp), for a test to stop it there.
#include "FolderWriter.h"

#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {

// Set before main() runs, so the program itself carries nothing of it.
const bool kHoldSet = [] {
    const int hold = qEnvironmentVariableIntValue("ODDMARK_UPKEEPER_HOLD_RENAME");
    if (hold > 0) {
        FolderWriter::setRenameCheck([hold, count = 0]() mutable {
            if (++count == hold) {
                std::fprintf(stderr, "upkeeper: holding before rename %d\n", count);
                std::fflush(stderr);
                for (;;) {
                    pause();
                }
            }
            return true;
        });
    }
    return hold > 0;
}();

} // namespace
