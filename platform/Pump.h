#pragma once

#include <functional>

// Long loops and waits keep the user interface alive by calling pumpMessages() on every pass.
// The hook is a no-op until a program with an event loop installs one; tests leave it so.
namespace Pump {

void setHook(std::function<void()> hook);
void pumpMessages();

} // namespace Pump
