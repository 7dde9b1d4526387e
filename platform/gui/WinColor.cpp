#include "WinColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace WinColor {
namespace {

constexpr int SystemColourCount = 31;

struct SystemColour
{
    int role;      // QPalette::ColorRole, or -1 for a fixed colour
    int group;     // QPalette::ColorGroup
    quint32 fixed; // 0xRRGGBB when there is no role
};

// Windows indexes its system colours 0 to 30; 25 was never assigned.
constexpr SystemColour kSystemColours[SystemColourCount] = {
    {-1, 0, 0xC8C8C8},                                // 0 scroll bar
    {-1, 0, 0x3A6EA5},                                // 1 desktop
    {QPalette::Highlight, QPalette::Active, 0},       // 2 active caption
    {QPalette::Mid, QPalette::Active, 0},             // 3 inactive caption
    {QPalette::Window, QPalette::Active, 0},          // 4 menu
    {QPalette::Base, QPalette::Active, 0},            // 5 window
    {QPalette::Shadow, QPalette::Active, 0},          // 6 window frame
    {QPalette::WindowText, QPalette::Active, 0},      // 7 menu text
    {QPalette::Text, QPalette::Active, 0},            // 8 window text
    {QPalette::HighlightedText, QPalette::Active, 0}, // 9 caption text
    {QPalette::Button, QPalette::Active, 0},          // 10 active border
    {QPalette::Button, QPalette::Active, 0},          // 11 inactive border
    {QPalette::Dark, QPalette::Active, 0},            // 12 application workspace
    {QPalette::Highlight, QPalette::Active, 0},       // 13 highlight
    {QPalette::HighlightedText, QPalette::Active, 0}, // 14 highlight text
    {QPalette::Button, QPalette::Active, 0},          // 15 button face
    {QPalette::Dark, QPalette::Active, 0},            // 16 button shadow
    {QPalette::Text, QPalette::Disabled, 0},          // 17 grey text
    {QPalette::ButtonText, QPalette::Active, 0},      // 18 button text
    {QPalette::WindowText, QPalette::Disabled, 0},    // 19 inactive caption text
    {QPalette::Light, QPalette::Active, 0},           // 20 button highlight
    {QPalette::Shadow, QPalette::Active, 0},          // 21 3D dark shadow
    {QPalette::Midlight, QPalette::Active, 0},        // 22 3D light
    {QPalette::ToolTipText, QPalette::Active, 0},     // 23 tool-tip text
    {QPalette::ToolTipBase, QPalette::Active, 0},     // 24 tool-tip back
    {-1, 0, 0},                                       // 25 unassigned
    {QPalette::Link, QPalette::Active, 0},            // 26 hot-tracked item
    {-1, 0, 0xB9D1EA},                                // 27 active caption gradient
    {-1, 0, 0xD7E4F2},                                // 28 inactive caption gradient
    {QPalette::Highlight, QPalette::Active, 0},       // 29 menu highlight
    {QPalette::Window, QPalette::Active, 0},          // 30 menu bar
};

quint32 fromRgb(quint32 rgb)
{
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

} // namespace

std::optional<quint32> sysColor(int index)
{
    if (index < 0 || index >= SystemColourCount || index == 25)
        return std::nullopt;
    const SystemColour& entry = kSystemColours[index];
    if (entry.role < 0)
        return fromRgb(entry.fixed);
    const QPalette palette = QGuiApplication::palette();
    return fromQColor(palette.color(QPalette::ColorGroup(entry.group), QPalette::ColorRole(entry.role)));
}

quint32 resolve(quint32 value)
{
    if (value & SystemBit)
        return sysColor(int(value & ~SystemBit)).value_or(0);
    return value & 0xFFFFFF;
}

QColor toQColor(quint32 value)
{
    const quint32 rgb = resolve(value);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

quint32 fromQColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

bool isValid(qint64 value)
{
    if (value >= 0 && value <= 0xFFFFFF)
        return true;
    if (value < 0 || value > 0xFFFFFFFFLL || !(quint32(value) & SystemBit))
        return false;
    return sysColor(int(quint32(value) & ~SystemBit)).has_value();
}

} // namespace WinColor
