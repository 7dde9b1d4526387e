#pragma once

#include <QBrush>
#include <QList>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <optional>

// One clickable region of a skinned window. A row owns its region, pen, brush and picture.
struct HotSpot
{
    QRegion hRgn; // pixels of the window's client area
    QBrush hBrush;
    QPen hPen;
    int32_t Action = 0;
    int32_t ObjectIndex = 0; // position of the object in its module's list, from 1
    int32_t Parent = 0;
    int32_t Module = 0; // the window that owns the row
    // The window whose build made the row, so two windows of one module keep their rows apart;
    // none: every window of Module.
    const void* Window = nullptr;
    QString Tip;
    std::optional<QPixmap> Picture; // hover picture
    int16_t X = 0;
    int16_t Y = 0;
    int16_t Width = 0;
    int16_t Height = 0;
};

// The pen and brush a window's drawing surface holds. The first hot spot of a build saves them
// in the build's slots before it selects its own.
struct DeviceContext
{
    QPen pen;
    QBrush brush;
};
using SavedPen = std::optional<QPen>;
using SavedBrush = std::optional<QBrush>;

// Every hot spot of every open skinned window; row n is gHotSpots[n - 1]. Rows keep their number
// until a window removes its rows.
inline QList<HotSpot> gHotSpots;

// Row n, or nullptr when there is no such row.
HotSpot* HotSpotRow(int32_t n);

// Adds a row with the polygon's region (winding fill) and a pen and brush of the given styles
// (pen style 5 none; brush style 1 hollow, 2 hatched by Hatch) in colour ColorIndex of the
// standard 16-colour palette. Returns the new row's number.
int16_t AddHotspotRegion(DeviceContext& hDC, const QList<QPoint>& Points, SavedPen& Pen, SavedBrush& Brush,
                         int32_t PenStyle, int32_t BrushStyle, int32_t Hatch, int32_t ColorIndex);

// Removes the rows of module ModuleId (of them, with Window given, only that window's and those of
// no window): the last row moves into each hole.
void RemoveWindowHotSpots(int32_t ModuleId, const void* Window = nullptr);

// Whether the row belongs to a window of module ModuleId, that window being Window.
bool RowOfWindow(const HotSpot& Row, int32_t ModuleId, const void* Window);

// Colour of the standard 16-colour palette (0 black); black for other indexes.
QColor PaletteColor(int32_t Index);
