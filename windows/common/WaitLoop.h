#pragma once

#include <functional>

// Waits that keep the user interface alive: a local event loop runs until the condition holds,
// woken by wake() (called whenever a flag that someone waits on changes) and by a time-out timer.
namespace WaitLoop {

// Runs events until done() is true, timeoutMs passes (negative: never) or the program is ending.
// True when done() held at the end.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = -1);

// Makes every running wait check its condition again.
void wake();

// Number of waits running now, nested ones included.
int depth();

} // namespace WaitLoop

// A flag that a wait can watch: clearing or setting it wakes the waits.
class BusyFlag
{
public:
    void set(bool value);
    bool get() const { return m_value; }
    operator bool() const { return m_value; }
    BusyFlag& operator=(bool value)
    {
        set(value);
        return *this;
    }

private:
    bool m_value = false;
};
