#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Resource package: N (int16), B (int32), N entry records of 124 bytes (name padded with spaces
// to 100 bytes, 16 reserved bytes, offset and size as int32), then a block of B + 1 bytes: the
// uncompressed length U (int32) and one zlib stream. All integers little-endian.

// Writes every entry of the package into Folder (made when missing), each file in one piece and
// never outside Folder (see FolderWriter: links inside are replaced, case variants replaced).
// False, with nothing written, when the folder cannot be made or the package is broken: larger
// than the download limit, a header that does not fit the file, a U above the unpacked limit, a
// block that does not inflate to U bytes, an entry reaching beyond the data, entries whose sizes
// add up to more than the unpacked limit (they may share bytes of the data), a name that is not a
// plain path inside the folder, or entries that conflict ("a" and "a/b") or meet a file or folder
// in the way. A "\" in a name is a "/".
bool UnpackArchive(const QString& PackageFile, const QString& Folder);

// What a caller does around each file the unpacker writes (the updater re-registers program files).
// Every file is written before the first is put in place, and all are in place before the first
// afterWrite (a failure puts the old files back and calls none); each kind runs in package order.
struct UnpackSteps
{
    // Before an entry's file is written, with the file's path in the folder.
    std::function<void(const QString& path)> beforeWrite;
    // Once every file is in place.
    std::function<void(const QString& path)> afterWrite;
    // Entries that are ELF files (programs and libraries) get the run permission.
    bool runnablePrograms = false;
};

// UnpackArchive with the caller's steps around each file. Each file is written to a temporary
// file in its folder and renamed over the old one, so a running program keeps its old file; all
// of them are synced to disk once, before the first rename.
bool UnpackArchive(const QString& PackageFile, const QString& Folder, const UnpackSteps& Steps);

// Inflates a block whose first 4 bytes are U (little-endian) and the rest one zlib stream.
// No value when it does not inflate to exactly U bytes.
std::optional<QByteArray> UncompressData(const QByteArray& Data);

// Inflates one zlib stream that holds exactly Length bytes; none above the unpacked limit.
std::optional<QByteArray> UncompressData(const QByteArray& Data, qint64 Length);
