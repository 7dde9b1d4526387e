/*
 * Reads a whole file only when the opened descriptor is a regular file. Opening with O_NONBLOCK
 * makes a FIFO return at once, and fstat then rejects it.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Contents read(const QString& fileName)
{
    Contents contents;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT or ENOTDIR means nothing is there. Any other open failure, such as no permission,
        // counts as Refused.
        contents.state = errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Refused;
        return contents;
    }
    // From here on, every early return reports Refused. The state becomes Read only when readAll
    // finishes without a device error.
    contents.state = State::Refused;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return contents;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return contents;
    }
    contents.bytes = file.readAll();
    if (file.error() == QFileDevice::NoError) {
        contents.state = State::Read;
    }
    return contents;
}

} // namespace RegularFile
