/*
 * Folds the filesystem id that statvfs reports into 32 bits by XOR of its two halves; an empty
 * path or a failed call yields 0.
 */
#include "VolumeInfo.h"

#include <QFile>

#include <sys/statvfs.h>

namespace VolumeInfo {

uint32_t serialNumber(const QString& path)
{
    struct statvfs info = {};
    if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    const uint64_t fsid = info.f_fsid;
    return static_cast<uint32_t>(fsid ^ (fsid >> 32));
}

} // namespace VolumeInfo
