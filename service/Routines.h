#pragma once

#include <QString>

#include <cstdint>

// True when Path names an existing folder (or a file of that name). With Create, a missing
// folder is made (one level: its parent must exist) and True tells it was made.
bool FolderExists(const QString& Path, bool Create = false);

// True when Path is an ordinary, visible file of at least one byte.
bool FileExists(const QString& Path);

// The colour Percent per cent of the way from Color1 to Color2 (red in the lowest byte).
int32_t BlendColor(int32_t Color1, int32_t Color2, int16_t Percent);

// Serial of the volume holding the program folder in FormatVolumeSerial's form; "0-0" when it
// cannot be read.
QString GetVolumeSerial();

// The serial's upper-case hexadecimal digits without leading zeros: the first four, "-", the last
// four. Fewer than eight digits overlap ("ABCD-CDEF"); 0 gives "0-0".
QString FormatVolumeSerial(quint32 Serial);
