#pragma once

#include <QByteArray>
#include <QString>

// Settings files are taken only when they are regular files: opened without blocking, so that a
// FIFO or a device in a file's place holds nobody up, and then refused.
namespace RegularFile {

enum class State
{
    Missing, // no file there, nor a link to one
    Read,
    Refused, // not a regular file, or it cannot be read
};

struct Contents
{
    State state = State::Missing;
    QByteArray bytes;
};

Contents read(const QString& fileName);

} // namespace RegularFile
