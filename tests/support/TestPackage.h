#pragma once

#include <QByteArray>
#include <QList>

// Builds resource packages for tests: header, 124-byte entry records, then the block.
namespace TestPackage {

struct Record
{
    QByteArray name; // padded with spaces to 100 bytes
    qint32 offset = 0;
    qint32 size = 0;
};

struct File
{
    QByteArray name;
    QByteArray content;
};

// U (4 bytes, little-endian) followed by the zlib stream of data.
QByteArray block(const QByteArray& data);
// N = the number of records, B = block size - 1, the records, then the block.
QByteArray package(const QList<Record>& records, const QByteArray& block);
// A well-formed package holding the files one after another.
QByteArray package(const QList<File>& files);

} // namespace TestPackage
