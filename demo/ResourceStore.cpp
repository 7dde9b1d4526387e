/*
 * Builds the files the server hands out from folders: plain files as they are read, each
 * sub-folder packed by BuildPackage, and the version folder's programs packed on a background
 * thread, optionally through a cache keyed by a SHA-256 of the entries. load clears and refills
 * m_files first, then starts the version future. find waits on that future only when "desktop.zip"
 * is asked for. Every time is cut to whole UTC seconds, so a package's time follows its newest
 * file.
 */
#include "ResourceStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

namespace {

// Each entry record is these 100 name bytes, 16 zero bytes and two 4-byte integers: 124 bytes in
// all.
constexpr int kNameSize = 100;

void appendInt32(QByteArray& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Drops the milliseconds, so two files written within one second give the same time.
QDateTime wholeSecond(const QDateTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC);
}

// True only for a readable file whose first four bytes are the ELF signature; a shorter file reads
// fewer bytes and fails the comparison.
bool isProgramOrLibrary(const QFileInfo& info)
{
    QFile file(info.filePath());
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f"
                                                                        "ELF",
                                                                        4);
}

// The files of a folder, sorted by name, with the newest file's time (the folder's own when it has
// none: writing a stamp file beside the files must not change it); false when one cannot be read.
bool readFolder(const QString& path, bool programsOnly, QList<PackageEntry>& entries, QDateTime& newest)
{
    const QDir dir(path);
    QDateTime newestFile;
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        if (programsOnly && !isProgramOrLibrary(info)) {
            continue;
        }
        QFile file(info.filePath());
        // One unreadable file, or a Latin-1 name longer than the record's 100 bytes, fails the
        // whole folder instead of being skipped.
        if (!file.open(QIODevice::ReadOnly) || info.fileName().toLatin1().size() > kNameSize) {
            return false;
        }
        entries.append({info.fileName(), file.readAll()});
        const QDateTime time = wholeSecond(info.lastModified());
        // The first file sets the time and later ones can only raise it: files at 10:00:05 and
        // 09:59:00 give 10:00:05.
        newestFile = newestFile.isValid() ? std::max(newestFile, time) : time;
    }
    newest = newestFile.isValid() ? newestFile : wholeSecond(QFileInfo(path).lastModified());
    return true;
}

// The package of the entries, from the cache folder when it holds one for the same entries;
// a package built here replaces the one there.
QByteArray cachedPackage(const QList<PackageEntry>& entries, const QString& cache)
{
    // Without a cache folder the package is built on every call.
    if (cache.isEmpty()) {
        return BuildPackage(entries);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const PackageEntry& e : entries) {
        // The name, a NUL, the decimal size and another NUL go before each content, so the
        // boundaries count: entries "ab"+"c" and "a"+"bc" hash differently.
        hash.addData(e.name.toUtf8() + '\0' + QByteArray::number(e.content.size()) + '\0');
        hash.addData(e.content);
    }
    // The cached file is "desktop-" followed by the 64 hex digits of the digest.
    const QString name = QStringLiteral("desktop-%1.zip").arg(QString::fromLatin1(hash.result().toHex()));
    QDir dir(cache);
    QFile kept(dir.filePath(name));
    if (kept.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = kept.readAll();
        // An empty cached file counts as absent, and the package is rebuilt.
        if (!bytes.isEmpty()) {
            return bytes;
        }
    }
    const QByteArray package = BuildPackage(entries);
    // A cache that cannot be written costs only the time of the next build.
    if (dir.mkpath(QStringLiteral("."))) {
        QSaveFile out(dir.filePath(name));
        // QSaveFile only puts the file under its name on commit, so no half-written package is
        // left there. Older desktop-*.zip files are removed only after a successful commit, which
        // keeps the newest one alone.
        if (out.open(QIODevice::WriteOnly) && out.write(package) == package.size() && out.commit()) {
            for (const QString& old : dir.entryList({QStringLiteral("desktop-*.zip")}, QDir::Files)) {
                if (old != name) {
                    dir.remove(old);
                }
            }
        }
    }
    return package;
}

} // namespace

QByteArray BuildPackage(const QList<PackageEntry>& entries)
{
    QByteArray data;
    QByteArray records;
    // Offsets point into the uncompressed concatenation: entries of 10 and 5 bytes get offsets 0
    // and 10, with sizes 10 and 5.
    for (const PackageEntry& e : entries) {
        records += e.name.toLatin1().leftJustified(kNameSize, ' ', true);
        records += QByteArray(16, '\0');
        appendInt32(records, qint32(data.size()));
        appendInt32(records, qint32(e.content.size()));
        data += e.content;
    }
    // compressBound gives the worst-case output size, so a single compress2 call fits; the buffer
    // is then cut to the length actually written.
    uLongf length = compressBound(uLong(data.size()));
    // The default level: on a program folder the best one takes nearly three times as long to save 0.2 %.
    QByteArray stream(qsizetype(length), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), Z_DEFAULT_COMPRESSION);
    stream.resize(qsizetype(length));
    QByteArray block;
    appendInt32(block, qint32(data.size()));
    block += stream;

    QByteArray out;
    char count[2];
    qToLittleEndian(qint16(entries.size()), count);
    out.append(count, 2);
    // B is the size of U plus the stream, less one. A 20-byte stream gives a 24-byte block and B =
    // 23, after the 2-byte count.
    appendInt32(out, qint32(block.size() - 1));
    return out + records + block;
}

bool ResourceStore::load(const QString& resources, const QString& versionFolder, QString* error, const QString& cache)
{
    m_files.clear();
    // Records the reason only when the caller passed somewhere to put it. Every failure returns at
    // once, leaving m_files with whatever was loaded before it.
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    // Packages of sub-folders are built here, on the calling thread, without the cache.
    const auto addPackage = [this](const QString& name, const QList<PackageEntry>& entries, const QDateTime& time) {
        m_files.insert(name, {BuildPackage(entries), time, "application/zip"});
    };

    if (!resources.isEmpty()) {
        const QDir dir(resources);
        if (!dir.exists()) {
            return fail(QStringLiteral("no resources folder %1").arg(resources));
        }
        for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Files, QDir::Name)) {
            if (info.isDir()) {
                QList<PackageEntry> entries;
                QDateTime time;
                if (!readFolder(info.filePath(), false, entries, time)) {
                    return fail(QStringLiteral("cannot read the files of %1").arg(info.filePath()));
                }
                addPackage(info.fileName() + QLatin1String(".zip"), entries, time);
            } else {
                QFile file(info.filePath());
                if (!file.open(QIODevice::ReadOnly)) {
                    return fail(QStringLiteral("cannot read %1").arg(info.filePath()));
                }
                m_files.insert(info.fileName(),
                               {file.readAll(), wholeSecond(info.lastModified()), "application/octet-stream"});
            }
        }
    }

    // Releasing the previous future waits for its task when it holds the last reference to a
    // std::async state.
    m_versionPackage = {};
    if (!versionFolder.isEmpty()) {
        if (!QFileInfo(versionFolder).isDir()) {
            return fail(QStringLiteral("cannot read the version folder %1").arg(versionFolder));
        }
        const QFileInfo upkeeper(QDir(versionFolder).filePath(QStringLiteral("upkeeper")));
        if (upkeeper.isFile() && isProgramOrLibrary(upkeeper)) {
            QFile file(upkeeper.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                return fail(QStringLiteral("cannot read %1").arg(upkeeper.filePath()));
            }
            m_files.insert(QStringLiteral("upkeeper.exe"),
                           {file.readAll(), wholeSecond(upkeeper.lastModified()), "application/octet-stream"});
        }
        // The folder and cache names are captured by value, because the task outlives this call. A
        // folder that cannot be read gives nullopt, which find turns into null.
        m_versionPackage = std::async(std::launch::async, [versionFolder, cache]() -> std::optional<ServedFile> {
            QList<PackageEntry> entries;
            QDateTime time;
            if (!readFolder(versionFolder, true, entries, time)) {
                return std::nullopt;
            }
            return ServedFile{cachedPackage(entries, cache), time, "application/zip"};
        });
    }
    return true;
}

const ServedFile* ResourceStore::find(const QString& name) const
{
    // get blocks until the background build ends. The returned pointer refers to the future's
    // stored value and stays valid until the next load replaces it.
    if (name == QLatin1String("desktop.zip") && m_versionPackage.valid()) {
        const std::optional<ServedFile>& package = m_versionPackage.get();
        return package ? &*package : nullptr;
    }
    const auto it = m_files.constFind(name);
    return it == m_files.constEnd() ? nullptr : &*it;
}
