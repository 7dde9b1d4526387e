/*
 * Turns item widths and a scroll offset into one paint's cells and hot spots, so drawing and hit
 * tests read the same frame. wrapOffset brings the offset into one cycle. layoutFrame finds the
 * first item showing at that offset and lays items and separators left to right until the client
 * width is covered. HitTest scans the hot spots that layoutFrame recorded, so it must run after
 * the layout it tests against.
 */
#include "MarqueeLayout.h"

#include <algorithm>

namespace MarqueeLayout {

int wrapOffset(qint64 offset, int cycleLength)
{
    if (cycleLength <= 0)
        return 0;
    if (offset > cycleLength)
        return int(offset - ((offset - 1) / cycleLength) * cycleLength);
    if (offset < 0)
        return int(((offset % cycleLength) + cycleLength) % cycleLength);
    return int(offset);
}

Frame layoutFrame(const Input& in)
{
    Frame f;
    layoutFrame(in, f);
    return f;
}

void layoutFrame(const Input& in, Frame& f)
{
    f.cells.clear();
    f.HotSpots.clear();
    f.bands = false;
    f.clearAll = true;
    f.fillFrom = -1;
    f.size = in.size;
    const int count = int(in.items.size());
    // While scrolling, a separator follows the last item before the first repeats, so the cycle is
    // one separator longer.
    const int cycleLength = in.scrolling ? in.totalWidth + in.separatorWidth : in.totalWidth;
    f.Offset = wrapOffset(in.offset, cycleLength);

    const int width = in.size.width();
    const int height = in.size.height();
    f.RowTop = 0;
    f.RowBottom = height;
    // The text row is centred. With at least one pixel of margin, the rows above and below are
    // bands and the hit row stays inside the text. Without a margin, the whole height is hot.
    const int margin = (height - in.textHeight) / 2;
    f.textTop = margin;
    f.textHeight = in.textHeight;
    if (margin >= 1) {
        f.bands = true;
        f.RowTop = margin + 1;
        f.RowBottom = margin + in.textHeight - 1;
    }
    if (count == 0)
        return;
    f.clearAll = false;

    int first = 1;
    int start = f.Offset;
    if (count > 1) {
        // Rights only grow along the line: the first item ending past the offset by halving.
        const auto found = std::upper_bound(in.items.cbegin(), in.items.cend(), f.Offset,
                                            [](int offset, const ItemMetrics& item) { return offset < item.Right; });
        if (found != in.items.cend()) {
            first = int(found - in.items.cbegin()) + 1;
            start = f.Offset - found->Left;
        }
    }

    int x = -start;
    int i = first;
    // Widths of 0 would never reach the right edge: a whole cycle that gains nothing ends it.
    int cycleStartX = x;
    while (x < width) {
        const ItemMetrics& item = in.items[i - 1];
        if (f.HotSpots.size() < MaxHotSpots)
            f.HotSpots.append({i, x, x + item.Width});
        f.cells.append({i, x, item.Width});
        x += item.Width;
        // A line that neither scrolls nor pans stops after its last item, and the background fills
        // the rest from fillFrom.
        if (!in.panning && i == count && !in.scrolling) {
            f.fillFrom = x;
            break;
        }
        f.cells.append({0, x, in.separatorWidth});
        x += in.separatorWidth;
        i = i == count ? 1 : i + 1;
        if (i == first) {
            if (x <= cycleStartX)
                break;
            cycleStartX = x;
        }
    }
}

int HitTest(const Frame& frame, int x, int y)
{
    if (frame.HotSpots.isEmpty() || y < frame.RowTop || y > frame.RowBottom)
        return -1;
    for (const ItemHotSpot& spot : frame.HotSpots) {
        if (spot.Left <= x && x <= spot.Right)
            return spot.Index;
    }
    return -1;
}

} // namespace MarqueeLayout
