#include "MarqueeLayout.h"
#include "PrintQt.h"

#include <gtest/gtest.h>

using namespace MarqueeLayout;

namespace {

// A line measured as the control measures it: each item's span, a separator between neighbours.
Input line(const QList<int>& widths, int separatorWidth, int offset, bool scrolling, QSize size = {200, 20},
           int textHeight = 10)
{
    Input in;
    int total = 0;
    for (int i = 0; i < widths.size(); ++i) {
        ItemMetrics item;
        item.Width = widths[i];
        item.Left = total;
        total += widths[i] + (i + 1 < widths.size() ? separatorWidth : 0);
        item.Right = total;
        in.items.append(item);
    }
    in.separatorWidth = separatorWidth;
    in.totalWidth = total;
    in.offset = offset;
    in.scrolling = scrolling;
    in.size = size;
    in.textHeight = textHeight;
    return in;
}

// Cells as "index@x", separators as "-@x".
QStringList cells(const Frame& frame, int limit = 8)
{
    QStringList out;
    for (const Cell& cell : frame.cells) {
        if (out.size() == limit)
            break;
        out << QStringLiteral("%1@%2").arg(cell.Index ? QString::number(cell.Index) : QStringLiteral("-")).arg(cell.X);
    }
    return out;
}

TEST(MarqueeLayout, WrapsTheOffsetIntoOneCycle)
{
    struct Case
    {
        qint64 offset;
        int cycle;
        int expected;
    };
    const Case cases[] = {
        {0, 72, 0},
        {71, 72, 71},
        {72, 72, 72}, // a full cycle is not reduced to 0
        {73, 72, 1},
        {144, 72, 72},
        {150, 72, 6},
        {-1, 72, 71},
        {-72, 72, 0},
        {-150, 72, 66},
        {1000000000000, 7, 1000000000000 % 7 == 0 ? 7 : int(1000000000000 % 7)},
        {5, 0, 0},
        {-5, 0, 0}, // no cycle: nothing to wrap, and no endless loop
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapOffset(c.offset, c.cycle), c.expected) << c.offset << " in " << c.cycle;
}

TEST(MarqueeLayout, ScrollingLineIsEndless)
{
    // Items of 10, 20 and 30 pixels with 4-pixel separators: one cycle is 72 pixels.
    struct Case
    {
        int offset;
        QStringList expected;
    };
    const Case cases[] = {
        {0, {"1@0", "-@10", "2@14", "-@34", "3@38", "-@68", "1@72", "-@82"}},
        // Inside item 3: drawing starts with it.
        {40, {"3@-2", "-@28", "1@32", "-@42", "2@46", "-@66", "3@70", "-@100"}},
        // Inside the separator after the last item: item 1 at x = -offset, so it reappears at 2.
        {70, {"1@-70", "-@-60", "2@-56", "-@-36", "3@-32", "-@-2", "1@2", "-@12"}},
        // A full cycle stays a full cycle and draws the same picture as 0.
        {72, {"1@-72", "-@-62", "2@-58", "-@-38", "3@-34", "-@-4", "1@0", "-@10"}},
        {-2, {"1@-70", "-@-60", "2@-56", "-@-36", "3@-32", "-@-2", "1@2", "-@12"}},
    };
    for (const Case& c : cases) {
        const Frame frame = layoutFrame(line({10, 20, 30}, 4, c.offset, true));
        EXPECT_EQ(cells(frame), c.expected) << c.offset;
        EXPECT_EQ(frame.fillFrom, -1);
        EXPECT_GE(frame.cells.last().X + frame.cells.last().Width, 200) << "drawn to the right edge";
    }
}

TEST(MarqueeLayout, StillLineEndsWithBackground)
{
    const Frame fits = layoutFrame(line({10, 20}, 4, 0, false));
    EXPECT_EQ(cells(fits), QStringList({"1@0", "-@10", "2@14"}));
    EXPECT_EQ(fits.fillFrom, 34);

    Input panning = line({10, 20}, 4, 0, true);
    panning.panning = true;
    EXPECT_EQ(cells(layoutFrame(panning), 4), QStringList({"1@0", "-@10", "2@14", "-@34"}));

    const Frame tooWide = layoutFrame(line({150, 150}, 4, 0, false));
    EXPECT_EQ(cells(tooWide), QStringList({"1@0", "-@150", "2@154"}));
    EXPECT_EQ(tooWide.fillFrom, 304);
}

TEST(MarqueeLayout, RowBandsFollowTheTextHeight)
{
    struct Case
    {
        int height;
        int textHeight;
        bool bands;
        int rowTop;
        int rowBottom;
        int textTop;
    };
    const Case cases[] = {
        {20, 10, true, 6, 14, 5},
        {13, 10, true, 2, 10, 1},
        {11, 10, false, 0, 11, 0}, // no room for a band: the whole height is the row
        {8, 10, false, 0, 8, -1},
    };
    for (const Case& c : cases) {
        const Frame frame = layoutFrame(line({10}, 4, 0, false, {100, c.height}, c.textHeight));
        EXPECT_EQ(frame.bands, c.bands) << c.height;
        EXPECT_EQ(frame.RowTop, c.rowTop) << c.height;
        EXPECT_EQ(frame.RowBottom, c.rowBottom) << c.height;
        EXPECT_EQ(frame.textTop, c.textTop) << c.height;
    }
}

TEST(MarqueeLayout, HitTestUsesTheDrawnFrame)
{
    const Frame frame = layoutFrame(line({10, 20, 30}, 4, 0, true));
    struct Case
    {
        int x;
        int y;
        int expected;
    };
    const Case cases[] = {
        {0, 10, 1},   {10, 10, 1},                            // both ends of an item are hot
        {11, 10, -1},                                         // separator
        {14, 6, 2},   {14, 5, -1}, {14, 14, 2}, {14, 15, -1}, // the row's first and last pixel rows
        {72, 10, 1},                                          // item 1 again after one cycle
        {-1, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTest(frame, c.x, c.y), c.expected) << c.x << "," << c.y;

    const Frame empty = layoutFrame(line({}, 4, 0, true));
    EXPECT_TRUE(empty.clearAll);
    EXPECT_TRUE(empty.cells.isEmpty());
    EXPECT_EQ(HitTest(empty, 0, 10), -1);
}

TEST(MarqueeLayout, HotSpotsStopAtTheCap)
{
    const QList<int> widths(2000, 1);
    const Frame frame = layoutFrame(line(widths, 1, 0, true, {5000, 20}));
    EXPECT_EQ(frame.HotSpots.size(), MaxHotSpots);
    EXPECT_EQ(frame.HotSpots.last().Index, MaxHotSpots);
    EXPECT_GT(frame.cells.size(), 2 * MaxHotSpots) << "the items after the cap are still drawn";
    EXPECT_EQ(HitTest(frame, 2 * 1500, 10), -1) << "an item past the cap is not hot";
}

TEST(MarqueeLayout, ZeroWidthsEndTheDrawing)
{
    for (const bool scrolling : {true, false}) {
        const Frame frame = layoutFrame(line({0, 0, 0}, 0, 5, scrolling));
        EXPECT_EQ(frame.Offset, 0);
        EXPECT_LE(frame.cells.size(), 6);
    }
    // Zero-width items between real separators still progress.
    const Frame separatorsOnly = layoutFrame(line({0, 0}, 3, 0, true, {30, 20}));
    EXPECT_GE(separatorsOnly.cells.last().X + separatorsOnly.cells.last().Width, 30);
}

} // namespace
