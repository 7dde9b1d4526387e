// The resource package unpacker writing into a folder deep inside a scratch tree. After each
// input nothing outside the folder was created, changed or followed, a refused package left the
// folder as it was, and the files written hold no more bytes in all than the unpacked limit.
// The limit is small, so entries sharing bytes of the data can reach it. Flag bit 0 takes the input as the package file
// itself; otherwise the input describes the entries and the data, and the package is built from them, so the fuzzer
// works on names and sizes rather than on a deflate stream.
#include "FuzzInput.h"
#include "ResourcePackage.h"
#include "TransferLimits.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

constexpr qint64 kUnpackedLimit = 4 << 10;

// Every file, folder and link below `top` without following links: its kind and content.
Tree snapshot(const fs::path& top, const fs::path& skip = {})
{
    Tree tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (!skip.empty() && p == skip) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = p.lexically_relative(top).string();
        const fs::file_status status = fs::symlink_status(p);
        if (fs::is_symlink(status)) {
            tree[name] = "link:" + fs::read_symlink(p).string();
        } else if (fs::is_directory(status)) {
            tree[name] = "dir";
        } else {
            std::ifstream f(p, std::ios::binary);
            tree[name] = "file:" + std::string(std::istreambuf_iterator<char>(f), {});
        }
    }
    return tree;
}

void writeFile(const fs::path& path, const QByteArray& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(content.constData(), content.size());
}

void appendInt32(QByteArray& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray buildPackage(FuzzInput& in, uint8_t flags)
{
    const int count = in.byte() % 8;
    QByteArray records;
    for (int i = 0; i < count; ++i) {
        records += in.line().leftJustified(100, ' ', true);
        records += QByteArray(16, '\0');
        appendInt32(records, qint16(in.u16()));
        appendInt32(records, qint16(in.u16()));
    }
    const QByteArray data = in.rest();
    uLongf length = compressBound(uLong(data.size()));
    QByteArray stream(qsizetype(length), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
             uLong(data.size()));
    stream.resize(qsizetype(length));
    QByteArray block;
    appendInt32(block, qint32(data.size()) + ((flags & 0x08) ? 1 : 0));
    block += stream;
    QByteArray package;
    char n[2];
    qToLittleEndian(qint16(count), n);
    package.append(n, 2);
    appendInt32(package, qint32(block.size() - 1));
    return package + records + block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir scratch;
    static const fs::path root = [] {
        const fs::path top = scratch.path().toStdString();
        // Relative writes land here, where the checks see them.
        fs::current_path(top);
        // The inputs are small; a small read limit keeps each run from reserving the full one.
        TransferLimits limits;
        limits.downloadBytes = 64 << 10;
        limits.unpackedBytes = kUnpackedLimit;
        setTransferLimits(limits);
        writeFile(top / "keep.txt", "root");
        writeFile(top / "a" / "keep.txt", "a");
        writeFile(top / "a" / "b" / "keep.txt", "b");
        writeFile(top / "a" / "b" / "c" / "keep.txt", "c");
        return top;
    }();
    const fs::path folder = root / "a" / "b" / "c" / "target";
    const fs::path packageFile = root / "package.bin";

    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::remove(packageFile, ec);
    fs::current_path(root);
    if (!(flags & 0x02)) {
        writeFile(folder / "keep.txt", "inside");
        writeFile(folder / "skin" / "keep.bmp", "inside");
    }
    if (flags & 0x04) {
        fs::create_directories(folder);
        fs::create_symlink(root / "a", folder / "link", ec);
        fs::create_symlink(root / "a" / "keep.txt", folder / "linked.txt", ec);
    }
    writeFile(packageFile, (flags & 0x01) ? in.rest() : buildPackage(in, flags));

    const Tree outsideBefore = snapshot(root, folder);
    const Tree insideBefore = snapshot(folder);
    // Each file as it lands in the folder, measured on the disk rather than taken from its entry.
    qint64 written = 0;
    UnpackSteps steps;
    steps.afterWrite = [&written](const QString& path) {
        std::error_code sizeError;
        written += qint64(fs::file_size(fs::path(path.toStdString()), sizeError));
        fuzzCheck(!sizeError, "a placed file can be measured");
    };
    const bool unpacked =
        UnpackArchive(QString::fromStdString(packageFile.string()), QString::fromStdString(folder.string()), steps);
    fuzzCheck(written <= kUnpackedLimit, "the files written hold no more than the unpacked limit");
    fuzzCheck(fs::current_path() == root, "the working folder stays");
    fuzzCheck(snapshot(root, folder) == outsideBefore, "nothing outside the folder is created or changed");
    const Tree insideAfter = snapshot(folder);
    if (!unpacked) {
        // The folder may have been made for the package, but nothing else.
        fuzzCheck(insideAfter == insideBefore, "a refused package changes nothing in the folder");
        return 0;
    }
    // A name differing only by case replaces a file, as on the server's own file system.
    std::set<std::string> namesAfter;
    for (const auto& entry : insideAfter)
        namesAfter.insert(QString::fromStdString(entry.first).toLower().toStdString());
    for (const auto& entry : insideBefore)
        fuzzCheck(namesAfter.count(QString::fromStdString(entry.first).toLower().toStdString()) == 1,
                  "unpacking removes nothing");
    return 0;
}
