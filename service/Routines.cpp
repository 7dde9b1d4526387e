#include "Routines.h"

#include "VolumeInfo.h"
#include "mMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct Channels
{
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The channels as the colour's hexadecimal text gives them: padded to at least six digits,
// blue is the first two, green the next two, red the last two.
Channels splitColor(int32_t color)
{
    const QString hex = QString::number(static_cast<uint32_t>(color), 16).toUpper().rightJustified(6, QLatin1Char('0'));
    Channels c;
    c.blue = hex.left(2).toInt(nullptr, 16);
    c.green = hex.mid(2, 2).toInt(nullptr, 16);
    c.red = hex.right(2).toInt(nullptr, 16);
    return c;
}

int blendChannel(int c1, int c2, int percent)
{
    const int sign = c1 <= c2 ? 1 : -1;
    const double delta = (std::abs(c2 - c1) / 100.0) * (percent * sign);
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int>(std::nearbyint(c1 + delta));
}

} // namespace

bool FolderExists(const QString& Path, bool Create)
{
    if (QFileInfo::exists(Path)) {
        return true;
    }
    return Create && QDir().mkdir(Path);
}

bool FileExists(const QString& Path)
{
    const QFileInfo info(Path);
    return info.isFile() && !info.isHidden() && info.size() >= 1;
}

int32_t BlendColor(int32_t Color1, int32_t Color2, int16_t Percent)
{
    const int percent = std::clamp<int>(Percent, 0, 100);
    const Channels a = splitColor(Color1);
    const Channels b = splitColor(Color2);
    const int red = blendChannel(a.red, b.red, percent);
    const int green = blendChannel(a.green, b.green, percent);
    const int blue = blendChannel(a.blue, b.blue, percent);
    return static_cast<int32_t>(static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
                                static_cast<uint32_t>(blue) << 16);
}

QString GetVolumeSerial()
{
    const QString folder = gAppPath.isEmpty() ? QCoreApplication::applicationDirPath() : gAppPath;
    return FormatVolumeSerial(VolumeInfo::serialNumber(folder));
}

QString FormatVolumeSerial(quint32 Serial)
{
    const QString hex = QString::number(Serial, 16).toUpper();
    return hex.left(4) + QLatin1Char('-') + hex.right(4);
}
