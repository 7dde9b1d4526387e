#pragma once

#include <QByteArray>
#include <QString>

// Private-profile (INI) files: "[section]" headers and "key=value" lines. Sections and keys
// match without regard to case; a write keeps every other line of the file as it was.
namespace ProfileFile {

// The value of key in section (names without regard to case and surrounding blanks), or
// defaultValue when the key is missing, cut to
// bufferSize - 1 bytes. Surrounding blanks and one pair of enclosing quotes are removed.
// An empty result is what the platform reports as a count of 0. Anything but a regular file
// that can be read (a FIFO, a device, a folder) reads as a missing file, without waiting on it.
QByteArray getString(const QString& fileName, const QByteArray& section, const QByteArray& key,
                     const QByteArray& defaultValue, int bufferSize);

// Writes key=value into section, creating the file, the section and the key as needed.
// Line breaks are taken out of every argument so a value can never start a new key or section.
// A value with surrounding blanks or quotes is written in quotes, so it reads back as it was.
// The file is replaced in one step. False when it cannot be written or what stands in its place
// cannot be read as a file (so it is left as it is), and for a section name
// with "]" or a key that is empty, holds "=" or starts with "[", ";" or "#", which no line
// could hold so that they read back.
bool writeString(const QString& fileName, const QByteArray& section, const QByteArray& key, const QByteArray& value);

} // namespace ProfileFile
