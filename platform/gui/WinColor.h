#pragma once

#include <QColor>
#include <QtGlobal>

#include <optional>

// Windows colour values: red in the low byte, then green, then blue. With bit 31 set, the low
// bits are a system colour index that is looked up before drawing.
namespace WinColor {

constexpr quint32 SystemBit = 0x80000000u;
constexpr quint32 ButtonFace = 0x8000000Fu;
constexpr quint32 ButtonText = 0x80000012u;
constexpr quint32 WindowText = 0x80000008u;

// RGB of a system colour index (0 to 30) as a colour value; nothing for another index.
std::optional<quint32> sysColor(int index);
// A colour value as RGB: a system colour resolved, a plain value masked to its 24 bits.
// A system colour with an unknown index gives black.
quint32 resolve(quint32 value);
QColor toQColor(quint32 value);
quint32 fromQColor(const QColor& color);
// True for a plain RGB value (0 to &HFFFFFF) and for a known system colour.
bool isValid(qint64 value);

} // namespace WinColor
