#pragma once

#include <QByteArray>
#include <QString>

// Whether the folder a program lies in can be used, asked before the application object exists:
// every path the program builds starts there, and where Qt cannot hold the folder's path it
// gives an empty one, so the paths would start at "/".
namespace FolderCheck {

// The running program's own path as the system names it; empty when it cannot be read, and
// TooLong set when that is because the path is longer than the system names.
QByteArray ownProgram(bool* TooLong = nullptr);

// Why the folder of Program (ownProgram's answer) cannot be used, naming it with each byte that
// is not plain printable ASCII shown as \xHH; empty when it can. Started names the program as it
// was started, for a path too long to be read.
QString unusable(const QByteArray& Program, bool TooLong, const QByteArray& Started);

// The bytes as one line of plain printable ASCII: any other byte, and "\", as \xHH.
QString shown(const QByteArray& Bytes);

// The longest folder path that leaves room for a file name of the longest kind below it.
constexpr qsizetype LongestFolder = 4096 - 1 - 255 - 1;

} // namespace FolderCheck
