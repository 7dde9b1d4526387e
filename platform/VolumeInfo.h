#pragma once

#include <QString>

#include <cstdint>

namespace VolumeInfo {

// A 32-bit serial of the filesystem holding path (its id folded to 32 bits); 0 when it
// cannot be read.
uint32_t serialNumber(const QString& path);

} // namespace VolumeInfo
