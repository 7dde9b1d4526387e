/*
 * Keeps one process-wide hook in a function-local static; pumpMessages calls it when one is set
 * and otherwise does nothing.
 */
#include "Pump.h"

#include <utility>

namespace Pump {
namespace {
std::function<void()>& hook()
{
    static std::function<void()> h;
    return h;
}
} // namespace

void setHook(std::function<void()> h)
{
    hook() = std::move(h);
}

void pumpMessages()
{
    if (const auto& h = hook()) {
        h();
    }
}

} // namespace Pump
