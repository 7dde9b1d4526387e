#pragma once

#include "Layouts.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The pictures and sounds of the demo's skins, drawn for the layouts of Layouts.h.
namespace Art {

// The key colour: pixels of it are cut out of the skinned windows.
QRgb keyColour();

// A module's skin; with hoverObject (an object id of the module) that hot spot drawn as under the
// pointer.
QImage skin(int module, int hoverObject = 0);
// The hover picture of a hot spot: its rectangle of the skin drawn with it under the pointer.
QImage hoverPicture(const LayoutObject& hotSpot);
// The ticker's logo picture.
QImage logo();
// The program icon and the hand pointer, 32 by 32 with transparency.
QImage programIcon();
QImage handPointer();

// Short alert sounds (16-bit mono PCM WAV): "msg", "promo", "female", "male".
QByteArray sound(const QString& name);

// Every skin, each hot spot's hover picture over it and the icons on one sheet, for a person to look at.
QImage previewSheet();

// Writes every picture and sound the ticker's module package carries into folder.
bool writePackageFolder(const QString& folder, QString* error);

} // namespace Art
