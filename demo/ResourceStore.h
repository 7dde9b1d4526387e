#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <future>
#include <optional>

struct PackageEntry
{
    QString name;
    QByteArray content;
};

// A resource package holding the entries one after another: N, B, the 124-byte entry records
// (name padded with spaces, reserved bytes zero, offset, size), then U and one zlib stream.
QByteArray BuildPackage(const QList<PackageEntry>& entries);

// One file the server hands out, with the time it answers as Last-Modified.
struct ServedFile
{
    QByteArray bytes;
    QDateTime lastModified;
    QByteArray contentType;
};

// The downloads under DK_RESOURCES, made once at start from folders:
// - each sub-folder NAME of the resources folder becomes the package "NAME.zip" (its files, by name);
// - each file directly in it is served as it is;
// - the programs and libraries of the version folder become "desktop.zip", and its program
//   "upkeeper" also "upkeeper.exe".
// Each package's time is its newest file's, so it stays the same while its files do.
// Compressing a program folder takes seconds, so "desktop.zip" is built on a thread of its own
// and the server can answer meanwhile; a request for it waits until it is done. With a cache
// folder, it is built once for each content of the version folder and kept there (the last one
// only) for the next start.
class ResourceStore
{
public:
    // False, with the reason, when a folder that was named cannot be read.
    bool load(const QString& resources, const QString& versionFolder, QString* error, const QString& cache = {});

    // Null when there is no such file, or the version folder could not be read after all.
    const ServedFile* find(const QString& name) const;

private:
    QMap<QString, ServedFile> m_files;
    // Empty when no version folder was named.
    std::shared_future<std::optional<ServedFile>> m_versionPackage;
};
