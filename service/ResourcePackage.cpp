#include "ResourcePackage.h"

#include "Routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

// The file's permissions (or the usual ones for a new file) with run permission wherever it is readable.
QFileDevice::Permissions runnable(const QString& path)
{
    QFileDevice::Permissions permissions =
        QFileInfo::exists(path)
            ? QFile::permissions(path)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    permissions.setFlag(QFileDevice::ExeOwner, permissions.testFlag(QFileDevice::ReadOwner));
    permissions.setFlag(QFileDevice::ExeGroup, permissions.testFlag(QFileDevice::ReadGroup));
    permissions.setFlag(QFileDevice::ExeOther, permissions.testFlag(QFileDevice::ReadOther));
    return permissions;
}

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

// The entry name as a relative path inside the folder; none when it could leave it.
std::optional<QString> entryPath(QByteArrayView field)
{
    QString name = QString::fromLatin1(field);
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QChar(0))) {
        name.chop(1);
    }
    while (!name.isEmpty() && name.front() == QLatin1Char(' ')) {
        name.remove(0, 1);
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':'))) {
        return std::nullopt;
    }
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            return std::nullopt;
        }
        if (part != QLatin1String(".")) {
            parts.append(part);
        }
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x20) {
            return std::nullopt;
        }
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QLatin1Char('/'));
}

struct Entry
{
    QString path;
    qint64 offset = 0;
    qint64 size = 0;
};

std::optional<QByteArray> inflateStream(QByteArrayView stream, qint64 length)
{
    if (length < 0 || length > kMaxRatio * stream.size() + 64 || length > qint64(INT_MAX)) {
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
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray package = file.readAll();
    file.close();

    if (package.size() < kHeaderSize) {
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
    std::vector<Entry> entries;
    for (qint64 i = 0; i < count; ++i) {
        const char* record = package.constData() + kHeaderSize + kEntrySize * i;
        const std::optional<QString> path = entryPath(QByteArrayView(record, kNameSize));
        const qint64 offset = int32At(record + kOffsetField);
        const qint64 size = int32At(record + kSizeField);
        if (!path || offset < 0 || size < 0 || offset + size > data->size()) {
            return false;
        }
        entries.push_back({*path, offset, size});
    }

    const QDir folder(Folder);
    for (const Entry& entry : entries) {
        const QString target = folder.filePath(entry.path);
        if (entry.path.contains(QLatin1Char('/')) && !folder.mkpath(QFileInfo(entry.path).path())) {
            return false;
        }
        if (Steps.beforeWrite) {
            Steps.beforeWrite(target);
        }
        const QByteArrayView bytes(data->constData() + entry.offset, entry.size);
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), bytes.size()) != bytes.size()) {
            return false;
        }
        if (Steps.runnablePrograms && bytes.startsWith(kElfMagic)) {
            out.setPermissions(runnable(target));
        }
        if (!out.commit()) {
            return false;
        }
        if (Steps.afterWrite) {
            Steps.afterWrite(target);
        }
    }
    return true;
}
