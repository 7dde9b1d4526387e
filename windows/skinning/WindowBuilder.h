#pragma once

#include "HotSpots.h"

#include <QFont>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QObject;
class SkinnedForm;

// Turns a module's served objects into the parts of a skinned window: skin, hot spots, sound
// button, Flash placeholder, marquee lines, formatted labels, browser control and logos.
// Component codes of a served object:
enum ComponentCode
{
    HotSpotComponent = 1,
    SkinComponent = 2,
    SoundButtonComponent = 3,
    NoComponent = 4,
    FlashComponent = 5,
    MarqueeComponent = 6,
    LabelComponent = 7,
    BrowserComponent = 8,
    LogoComponent = 9,
};

// Builds the objects of gModules[ModuleIndex] whose Parent equals Parent into Form, in list order,
// pumping window messages before each object. Slot is the build's saved pen and brush slot of the
// window (from 1). An object that cannot be built (bad polygon or style value, a missing skin or
// logo picture, a control the window lacks) is skipped; a hot spot or label whose picture is
// missing is built without it. Writes ControlIndex of the objects that get a control of an array.
void BuildModuleObjects(SkinnedForm* Form, qsizetype ModuleIndex, int Slot, int16_t Parent);

// A hot-spot row for the polygon "x,y;x,y;..." (pixels), invisible; nothing for a polygon that
// is empty or has a point without "," or a part that is no number.
std::optional<int16_t> CreateHotspotFromCoordinates(DeviceContext& hDC, const QString& Coordenates, SavedPen& Pen,
                                                    SavedBrush& Brush);

// One setting of a style list "Key=Value;..." (keys in any case; other keys are ignored).
struct StyleSetting
{
    enum Kind
    {
        BackColor,
        ForeColor,
        FontFace,
        FontSize,
        FontBold,
    };
    Kind kind = BackColor;
    quint32 color = 0;
    QString face;
    int16_t size = 0;
    bool bold = false;
};
// The style list's settings in order; nothing when a known key has no "=" or a value that does
// not convert.
std::optional<QList<StyleSetting>> ParseStyleList(const QString& Coordenates);
// The font after one setting; colours leave it unchanged.
QFont ApplyFontSetting(QFont font, const StyleSetting& setting);

// A served tool tip shown as the text it is: tool tips would otherwise render what looks like mark-up.
QString PlainToolTip(const QString& text);

// The "key=value" tag a control carries ("Reference=3", "Action=212").
QString ControlTag(const QObject* control);
void SetControlTag(QObject* control, const QString& tag);
