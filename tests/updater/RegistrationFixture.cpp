// The libraries and the program the registration tests run, one per FIXTURE_* definition. The
// entries report what they did in the file named by REG_FIXTURE_LOG.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#define ENTRY extern "C" __attribute__((visibility("default")))

namespace {

[[maybe_unused]] void note(const char* text)
{
    if (const char* path = std::getenv("REG_FIXTURE_LOG")) {
        if (FILE* log = std::fopen(path, "a")) {
            std::fputs(text, log);
            std::fclose(log);
        }
    }
}

} // namespace

#if defined(FIXTURE_PROGRAM)
int main()
{
    std::puts("fixture program ran");
    return 0;
}
#elif defined(FIXTURE_PLAIN)
ENTRY int FixtureFunction()
{
    return 1;
}
#elif defined(FIXTURE_RETURNS)
ENTRY std::int32_t DllRegisterServer()
{
    note("register\n");
    return 0;
}
ENTRY std::int32_t DllUnregisterServer()
{
    note("unregister\n");
    return 0;
}
#elif defined(FIXTURE_SLEEPS)
// Starts a child of its own, then both outlive any short time-out.
static std::int32_t sleepLong()
{
    const pid_t child = fork();
    if (child == 0) {
        sleep(120);
        _exit(0);
    }
    char line[64];
    std::snprintf(line, sizeof line, "%d %d\n", int(getpid()), int(child));
    note(line);
    sleep(120);
    return 0;
}
ENTRY std::int32_t DllRegisterServer()
{
    return sleepLong();
}
ENTRY std::int32_t DllUnregisterServer()
{
    return sleepLong();
}
#elif defined(FIXTURE_CRASHES)
ENTRY std::int32_t DllRegisterServer()
{
    std::abort();
}
ENTRY std::int32_t DllUnregisterServer()
{
    std::abort();
}
#endif
