#include "ResourcePackage.h"

#include "FolderWriter.h"
#include "Routines.h"
#include "TransferLimits.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <zlib.h>

#include <vector>

namespace {

constexpr qint64 kHeaderSize = 6;
constexpr qint64 kEntrySize = 124;
constexpr qint64 kNameSize = 100;
constexpr qint64 kOffsetField = 116;
constexpr qint64 kSizeField = 120;
// Deflate never shrinks data by more than about 1032:1; a larger U is a lie, not a package.
constexpr qint64 kMaxRatio = 1032;

constexpr QByteArrayView kElfMagic("\x7f"
                                   "ELF",
                                   4);

// Byte by byte: the fields are little-endian and need not be aligned.
qint32 int32At(const char* p)
{
    const auto b = [p](int i) { return quint32(quint8(p[i])); };
    return qint32(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

qint16 int16At(const char* p)
{
    return qint16(quint16(quint8(p[0]) | quint8(p[1]) << 8));
}

// The entry name as plain names inside the folder; none when it could leave it.
std::optional<QStringList> entryParts(QByteArrayView field)
{
    QString name = QString::fromLatin1(field);
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QChar(0))) {
        name.chop(1);
    }
    while (!name.isEmpty() && name.front() == QLatin1Char(' ')) {
        name.remove(0, 1);
    }
    return FolderWriter::splitName(name);
}

struct Entry
{
    QStringList parts;
    qint64 offset = 0;
    qint64 size = 0;
};

std::optional<QByteArray> inflateStream(QByteArrayView stream, qint64 length)
{
    // Checked before anything is allocated: U is the package's word, not a fact.
    if (length < 0 || length > kMaxRatio * stream.size() + 64 || length > qint64(INT_MAX) ||
        length > transferLimits().unpackedBytes) {
        return std::nullopt;
    }
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    uLongf outLength = uLongf(length);
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &outLength,
                              reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size()));
    if (rc != Z_OK || qint64(outLength) != length) {
        return std::nullopt;
    }
    return out;
}

// U in the first 4 bytes, then the stream.
std::optional<QByteArray> inflateBlock(QByteArrayView block)
{
    if (block.size() < 4) {
        return std::nullopt;
    }
    return inflateStream(block.sliced(4), int32At(block.data()));
}

// Refuses a package whose entries cannot all be written as they stand: one entry's file where
// another needs a folder ("a" and "a/b", in any case), or a file or folder already in the way.
// Of two entries with one name (in any case) the later one wins, as it would replace the first.
bool planEntries(std::vector<Entry>& entries, const FolderWriter& writer)
{
    QHash<QString, qsizetype> files;
    QSet<QString> folders;
    std::vector<Entry> kept;
    for (Entry& entry : entries) {
        const QString key = entry.parts.join(QLatin1Char('/')).toCaseFolded();
        QString prefix;
        for (qsizetype i = 0; i + 1 < entry.parts.size(); ++i) {
            prefix += (i ? QLatin1String("/") : QLatin1String()) + entry.parts[i].toCaseFolded();
            if (files.contains(prefix)) {
                return false;
            }
            folders.insert(prefix);
        }
        if (folders.contains(key)) {
            return false;
        }
        if (const auto it = files.constFind(key); it != files.cend()) {
            kept[size_t(*it)] = std::move(entry);
        } else {
            files.insert(key, qsizetype(kept.size()));
            kept.push_back(std::move(entry));
        }
    }
    for (const Entry& entry : kept) {
        if (!writer.canWrite(entry.parts)) {
            return false;
        }
    }
    entries = std::move(kept);
    return true;
}

} // namespace

std::optional<QByteArray> UncompressData(const QByteArray& Data, qint64 Length)
{
    return inflateStream(Data, Length);
}

std::optional<QByteArray> UncompressData(const QByteArray& Data)
{
    return inflateBlock(Data);
}

bool UnpackArchive(const QString& PackageFile, const QString& Folder)
{
    return UnpackArchive(PackageFile, Folder, UnpackSteps());
}

bool UnpackArchive(const QString& PackageFile, const QString& Folder, const UnpackSteps& Steps)
{
    if (!FolderExists(Folder, true)) {
        return false;
    }
    QFile file(PackageFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > transferLimits().downloadBytes) {
        return false;
    }
    // Read asks for its whole size up front: ask for the file's size, already within the limit.
    const QByteArray package = file.read(file.size() + 1);
    file.close();

    if (package.size() < kHeaderSize || package.size() > transferLimits().downloadBytes) {
        return false;
    }
    const qint64 count = int16At(package.constData());
    const qint64 blockLength = qint64(int32At(package.constData() + 2)) + 1;
    const qint64 blockStart = kHeaderSize + kEntrySize * count;
    if (count < 0 || blockLength < 4 || package.size() < blockStart + blockLength) {
        return false;
    }
    const std::optional<QByteArray> data = inflateBlock(QByteArrayView(package).sliced(blockStart, blockLength));
    if (!data) {
        return false;
    }

    // Every entry is checked before the first file is written, so a broken package writes nothing.
    // Entries may share bytes of the data, so U alone does not bound what they write: their sizes
    // together are held to the same limit as U.
    std::vector<Entry> entries;
    qint64 written = 0;
    for (qint64 i = 0; i < count; ++i) {
        const char* record = package.constData() + kHeaderSize + kEntrySize * i;
        std::optional<QStringList> parts = entryParts(QByteArrayView(record, kNameSize));
        const qint64 offset = int32At(record + kOffsetField);
        const qint64 size = int32At(record + kSizeField);
        written += size;
        if (!parts || offset < 0 || size < 0 || offset + size > data->size() ||
            written > transferLimits().unpackedBytes) {
            return false;
        }
        entries.push_back({std::move(*parts), offset, size});
    }
    FolderWriter writer(Folder);
    if (!writer.isOpen() || !planEntries(entries, writer)) {
        return false;
    }
    // Every file is written beside its place first; once all are, they are synced to disk
    // together and renamed into place, so a crash never leaves a placed file without its bytes.
    std::vector<QString> targets;
    for (const Entry& entry : entries) {
        const QByteArrayView bytes(data->constData() + entry.offset, entry.size);
        const QString target = Folder + QLatin1Char('/') + writer.pathOf(entry.parts);
        if (Steps.beforeWrite) {
            Steps.beforeWrite(target);
        }
        const bool runnable = Steps.runnablePrograms && bytes.startsWith(kElfMagic);
        if (!writer.stage(entry.parts, bytes,
                          runnable ? FolderWriter::Permissions::Runnable : FolderWriter::Permissions::Keep)) {
            return false;
        }
        targets.push_back(target);
    }
    return writer.place([&](qsizetype index) {
        if (Steps.afterWrite) {
            Steps.afterWrite(targets[size_t(index)]);
        }
    });
}
