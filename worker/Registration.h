#pragma once

// Enters the worker in the user's class registry (ProgID "Fetchwell.Thread", this program, its
// bus name) or removes it.
bool RegisterServer();
bool UnregisterServer();

// Owns the worker's bus name, registers itself and serves until the worker has been idle for a
// while. The exit code; 1 when there is no bus or another worker owns the name.
int RunServer();
