#pragma once

#include <QImage>
#include <QRegion>
#include <QString>

class SkinnedForm;

// The window's shape from its skin: every pixel of the colour at (0, 0) is left out. An empty
// region when no pixel differs from that colour (the window then stays rectangular).
QRegion RegionFromBitmap(const QImage& Picture);

// Gives the window the skin picture from the images folder as background, its size and its
// shape; with Dock it goes to the top right corner of the screen. False, with the window left
// as it was, when the picture is missing or unreadable.
bool ApplySkin(SkinnedForm& Form, const QString& FileName, bool Dock);
