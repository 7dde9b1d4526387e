/*
 * Keeps the global hot-spot table. Rows are added with a polygon region and a pen and brush built
 * from style numbers, looked up by their 1-based number, and removed by module or window. Adding a
 * row also selects its pen and brush into the drawing surface, after saving the surface's previous
 * ones into the build's empty slots.
 */
#include "HotSpots.h"

#include <QPolygon>

HotSpot* HotSpotRow(int32_t n)
{
    // Row n is at index n - 1, so 0 or anything past the size gives nullptr.
    if (n < 1 || n > gHotSpots.size()) {
        return nullptr;
    }
    return &gHotSpots[n - 1];
}

QColor PaletteColor(int32_t Index)
{
    static const QRgb palette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (Index < 0 || Index > 15) {
        return Qt::black;
    }
    return QColor(palette[Index]);
}

namespace {

QPen makePen(int32_t style, const QColor& color)
{
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    QPen pen(color, 0);
    // A style outside 0..5 falls back to a solid line.
    pen.setStyle(style >= 0 && style <= 5 ? styles[style] : Qt::SolidLine);
    return pen;
}

QBrush makeBrush(int32_t style, int32_t hatch, const QColor& color)
{
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Brush style 1 is hollow, 2 is hatched, and any other value is solid. A hatch outside 0..5
    // also makes style 2 solid.
    switch (style) {
    case 1:
        return QBrush(Qt::NoBrush);
    case 2:
        return QBrush(color, hatch >= 0 && hatch <= 5 ? hatches[hatch] : Qt::SolidPattern);
    default:
        return QBrush(color, Qt::SolidPattern);
    }
}

} // namespace

int16_t AddHotspotRegion(DeviceContext& hDC, const QList<QPoint>& Points, SavedPen& Pen, SavedBrush& Brush,
                         int32_t PenStyle, int32_t BrushStyle, int32_t Hatch, int32_t ColorIndex)
{
    // Only an empty slot takes the surface's pen, so the first row of a build saves the original
    // and later rows leave the slot alone.
    if (!Pen) {
        Pen = hDC.pen;
    }
    if (!Brush) {
        Brush = hDC.brush;
    }
    HotSpot row;
    row.hRgn = QRegion(QPolygon(Points), Qt::WindingFill);
    const QColor color = PaletteColor(ColorIndex);
    row.hPen = makePen(PenStyle, color);
    row.hBrush = makeBrush(BrushStyle, Hatch, color);
    // The row's pen and brush stay selected; a hollow brush paints nothing.
    hDC.pen = row.hPen;
    hDC.brush = row.hBrush;
    gHotSpots.append(row);
    // The number is the new size: with three rows already present, the new row is 4.
    return static_cast<int16_t>(gHotSpots.size());
}

bool RowOfWindow(const HotSpot& Row, int32_t ModuleId, const void* Window)
{
    return Row.Module == ModuleId && (!Row.Window || Row.Window == Window);
}

void RemoveWindowHotSpots(int32_t ModuleId, const void* Window)
{
    // Walking backwards means the last row, which moves into each hole, has already been checked
    // and kept. Rows after a hole change their number.
    for (qsizetype i = gHotSpots.size() - 1; i >= 0; --i) {
        if (Window ? !RowOfWindow(gHotSpots[i], ModuleId, Window) : gHotSpots[i].Module != ModuleId) {
            continue;
        }
        if (i < gHotSpots.size() - 1) {
            gHotSpots[i] = gHotSpots.last();
        }
        gHotSpots.removeLast();
    }
}
