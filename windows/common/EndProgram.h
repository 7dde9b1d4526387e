#pragma once

#include <functional>

// Ends the program at once, from wherever it is called, nested waits included. Tests install a
// handler that records the call instead; the callers return after end() in case it does.
namespace EndProgram {

using Handler = std::function<void(int exitCode)>;

// Installs a handler; an empty one puts the real ending back.
void setHandler(Handler handler);
void end(int exitCode = 0);
// True once end() was called: waits stop waiting.
bool isEnding();
// Forgets an earlier end() (tests).
void reset();

// Runs just before the real ending, for what must leave the desktop with the program (the tray icon).
void setCleanup(std::function<void()> cleanup);

} // namespace EndProgram
