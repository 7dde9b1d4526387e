/*
 * Builds resource packages byte by byte: block compresses data with zlib behind its uncompressed
 * length, and the records overload writes a record count, the block size minus one, 124-byte
 * records, then the block. The files overload lays the files end to end in one buffer, notes each
 * offset and size, and compresses the lot as one block.
 */
#include "TestPackage.h"

#include <QtEndian>

#include <zlib.h>

namespace TestPackage {
namespace {

void appendInt32(QByteArray& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray block(const QByteArray& data)
{
    // compressBound gives the largest size the stream can take; compress writes the actual length
    // back, and the buffer is cut to it.
    uLongf length = compressBound(uLong(data.size()));
    QByteArray stream(qsizetype(length), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
             uLong(data.size()));
    stream.resize(qsizetype(length));
    QByteArray out;
    appendInt32(out, qint32(data.size()));
    return out + stream;
}

QByteArray package(const QList<Record>& records, const QByteArray& block)
{
    QByteArray out;
    char count[2];
    qToLittleEndian(qint16(records.size()), count);
    out.append(count, 2);
    appendInt32(out, qint32(block.size() - 1));
    for (const Record& r : records) {
        // Longer names are cut to 100 bytes, shorter ones padded with spaces.
        out += r.name.leftJustified(100, ' ', true);
        out += QByteArray(16, 'x');
        appendInt32(out, r.offset);
        appendInt32(out, r.size);
    }
    return out + block;
}

QByteArray package(const QList<File>& files)
{
    QList<Record> records;
    QByteArray data;
    for (const File& f : files) {
        // Files of 3 and 5 bytes get offsets 0 and 3.
        records.append({f.name, qint32(data.size()), qint32(f.content.size())});
        data += f.content;
    }
    return package(records, block(data));
}

} // namespace TestPackage
