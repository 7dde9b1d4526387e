#pragma once

#include <QString>
#include <QVariant>

// One item of a marquee line.
class cMessageData
{
public:
    // The colour value that stands for the line's ForeColor.
    static constexpr quint32 LineColour = 0xFFFFFFFFu;

    QString Text;
    QVariant ItemData;
    // Measured by the line: drawn width, and the start and end of the item within one cycle
    // (End includes the separator after every item but the last).
    int Width = 0;
    int Left = 0;
    int Right = 0;
    quint32 Colour = LineColour;
};
