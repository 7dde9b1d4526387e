#include "EndProgram.h"

#include "WaitLoop.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace EndProgram {
namespace {
struct State
{
    Handler handler;
    std::function<void()> cleanup;
    bool ending = false;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

void setHandler(Handler handler)
{
    state().handler = std::move(handler);
}

void setCleanup(std::function<void()> cleanup)
{
    state().cleanup = std::move(cleanup);
}

void end(int exitCode)
{
    state().ending = true;
    WaitLoop::wake();
    if (state().handler) {
        state().handler(exitCode);
        return;
    }
    if (auto cleanup = std::exchange(state().cleanup, {})) {
        cleanup();
    }
    // Unwinding nested event loops and half-run handlers is not possible from here; the files we
    // write are replaced in one step, so leaving at once loses nothing.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

bool isEnding()
{
    return state().ending;
}

void reset()
{
    state().ending = false;
}

} // namespace EndProgram
