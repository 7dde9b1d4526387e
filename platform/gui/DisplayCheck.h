#pragma once

#include <QByteArray>
#include <QString>

// Whether the display the platform plug-ins will open answers, asked before the application
// object exists: where none does, Qt aborts the program.
namespace DisplayCheck {

// Why none of the plug-ins Platforms (QT_QPA_PLATFORM's form; empty: Qt's own choice) can open
// its display, naming where it was looked for; empty when one can, or when one of them needs no
// display server we know (offscreen, say). XDisplay, when given, names the X display, not DISPLAY.
QString unavailable(const QByteArray& Platforms, const QByteArray& XDisplay = {});

} // namespace DisplayCheck
