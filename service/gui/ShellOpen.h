#pragma once

#include <QString>

#include <cstdint>

// Opens an http or https address in the user's default browser; anything else is ignored.
void ShellOpen(const QString& Target, int32_t ShowCmd);
