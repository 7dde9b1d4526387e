#pragma once

#include <QList>
#include <QSize>

// Where a marquee line draws what in one paint, worked out apart from the painting so that hit
// tests see exactly what was drawn last. Positions are pixels of the control's client area;
// item positions count from 1.
namespace MarqueeLayout {

// More items than this in one paint are drawn but not hot.
constexpr int MaxHotSpots = 1024;

struct ItemHotSpot
{
    int Index = 0;
    int Left = 0;
    int Right = 0; // Left + the item's width; hits include both ends
};

struct Cell
{
    int Index = 0; // item position; 0 for a separator
    int X = 0;
    int Width = 0;
};

// What one item contributes: its drawn width and its span within one cycle.
struct ItemMetrics
{
    int Width = 0;
    int Left = 0;
    int Right = 0;
};

struct Input
{
    QList<ItemMetrics> items;
    int separatorWidth = 0;
    int totalWidth = 0;
    int offset = 0;
    bool scrolling = false;
    bool panning = false;
    QSize size;         // client area
    int textHeight = 0; // height of one text line
};

struct Frame
{
    QSize size;
    int Offset = 0; // the offset after the wrap
    int RowTop = 0;
    int RowBottom = 0;
    int textTop = 0; // the text cells' top; their height is the text height
    int textHeight = 0;
    bool bands = false;   // fill above textTop and below textTop + textHeight
    bool clearAll = true; // no items: background only
    int fillFrom = -1;    // a still line: background from here to the right edge
    QList<Cell> cells;
    QList<ItemHotSpot> HotSpots;
};

// The offset brought into one cycle: above the cycle it lands in (0, cycleLength], below 0 in
// [0, cycleLength). A cycle of length 0 leaves nothing to wrap and gives 0.
int wrapOffset(qint64 offset, int cycleLength);

Frame layoutFrame(const Input& input);
// The same into a frame of the caller's, whose lists keep their capacity: a tick allocates nothing.
void layoutFrame(const Input& input, Frame& frame);

// The item position under the point, or -1.
int HitTest(const Frame& frame, int x, int y);

} // namespace MarqueeLayout
