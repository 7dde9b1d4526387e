/*
 * Checks CGradient through its public calls. BlendColors fills a list that runs from the first
 * colour to the second and returns the list's size. setAngle reduces any angle into the range from
 * 0 up to 360. A colour with the top bit set is looked up through WinColor::sysColor. Div gives
 * zero for a zero divisor. Draw paints a whole image so that the first colour sits on the side the
 * angle picks, and it refuses images one pixel wide or high.
 */
#include "CGradient.h"
#include "WinColor.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(CGradientTest, BlendColorsDividesByTheNumberOfSteps)
{
    // Each case gives both end colours, the count of steps and the whole list expected back. Every
    // list ends exactly on the second colour, and a count below two still yields both ends.
    const struct
    {
        qint32 from, to, steps;
        QList<qint32> colours;
    } cases[] = {
        {0x000000, 0xFFFFFF, 4, {0x000000, 0x404040, 0x808080, 0xFFFFFF}},
        {0x000000, 0xFFFFFF, 1, {0x000000, 0xFFFFFF}},
        {0x000000, 0xFFFFFF, -5, {0x000000, 0xFFFFFF}},
        // red, green and blue blend apart; halves go to the even number (2.5 -> 2, 7.5 -> 8)
        {0x0000FF, 0xFF0000, 3, {0x0000FF, 0x5500AA, 0xFF0000}},
        {0x000000, 0x00000A, 4, {0x000000, 0x000002, 0x000005, 0x00000A}},
        {0x000000, 0x00001E, 4, {0x000000, 0x000008, 0x00000F, 0x00001E}},
    };
    CGradient g;
    for (const auto& c : cases) {
        QList<qint32> colours;
        // The return value must match the length of the list that was filled, not the requested
        // count.
        EXPECT_EQ(g.BlendColors(c.from, c.to, c.steps, colours), c.colours.size());
        EXPECT_EQ(colours, c.colours) << c.steps;
    }
}

TEST(CGradientTest, AngleIsReducedAndSystemColoursResolved)
{
    CGradient g;
    // A freshly made gradient starts at 315 degrees with 0xFFFFD0 as its first colour.
    EXPECT_EQ(g.Angle(), 315);
    EXPECT_EQ(g.Color1(), 0xFFFFD0u);
    const struct
    {
        float set, stored;
    } angles[] = {{-100, 260}, {720, 0}, {360, 0}, {359.5f, 359.5f}, {-360, 0}, {45, 45}};
    for (const auto& a : angles) {
        g.setAngle(a.set);
        EXPECT_FLOAT_EQ(g.Angle(), a.stored) << a.set;
    }
    // The top bit marks a system colour, and index 5 is replaced by whatever WinColor::sysColor(5)
    // gives.
    g.setColor1(0x80000005);
    EXPECT_EQ(g.Color1(), *WinColor::sysColor(5));
    g.setColor2(0x80000019); // index 25: kept as it is
    EXPECT_EQ(g.Color2(), 0x80000019u);
    g.setColor2(0x123456);
    EXPECT_EQ(g.Color2(), 0x123456u);
}

TEST(CGradientTest, DivByZeroIsZero)
{
    // Div returns zero instead of dividing by zero; otherwise it is a plain division with a
    // fractional result, so 5 / 2 gives 2.5.
    EXPECT_EQ(CGradient::Div(5, 0), 0);
    EXPECT_EQ(CGradient::Div(5, 2), 2.5);
}

// Where the first colour (red) lies for each angle: the other side is blue.
TEST(CGradientTest, DirectionFollowsTheAngle)
{
    // The order here indexes both the sides and opposite arrays below, so the two must be kept in
    // step.
    enum Side
    {
        Left,
        Right,
        Top,
        Bottom
    };
    const struct
    {
        float angle;
        Side first;
    } cases[] = {
        {0, Left},  {45, Left}, {90, Bottom}, {135, Bottom}, {180, Right},
        {225, Top}, {260, Top}, {270, Top},   {315, Top},    {350, Left},
    };
    for (const auto& c : cases) {
        CGradient g;
        // Colours are packed with blue in the high byte and red in the low byte, so 0x0000FF
        // paints red and 0xFF0000 paints blue. The left-edge test below confirms this.
        g.setColor1(0x0000FF);
        g.setColor2(0xFF0000);
        g.setAngle(c.angle);
        QImage image(60, 40, QImage::Format_RGB32);
        // Neither colour has any green, so a pixel that is still green afterwards was never
        // painted.
        image.fill(Qt::green);
        ASSERT_TRUE(g.Draw(image));
        // These are the midpoints of the left, right, top and bottom edges of the 60 by 40 image.
        // Each entry of opposite is the point straight across from the matching entry of sides.
        const QPoint sides[] = {{0, 20}, {59, 20}, {30, 0}, {30, 39}};
        const QPoint opposite[] = {{59, 20}, {0, 20}, {30, 39}, {30, 0}};
        const QColor near = image.pixelColor(sides[c.first]);
        const QColor far = image.pixelColor(opposite[c.first]);
        // Going from the first colour's side to the far side, red must fall and blue must rise.
        EXPECT_GT(near.red(), far.red()) << c.angle;
        EXPECT_LT(near.blue(), far.blue()) << c.angle;
        // Every pixel is painted.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(image.pixelColor(x, y).green(), 0) << c.angle << " at " << x << "," << y;
            }
        }
    }
}

TEST(CGradientTest, AngleZeroStartsWithTheFirstColourAtTheLeftEdge)
{
    CGradient g;
    g.setColor1(0x0000FF);
    g.setColor2(0xFF0000);
    g.setAngle(0);
    QImage image(50, 10, QImage::Format_RGB32);
    ASSERT_TRUE(g.Draw(image));
    EXPECT_EQ(image.pixelColor(0, 5), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(49, 5), QColor(0, 0, 255)); // stops short of the last colour
    // The last column is not pure blue but must still reach at least 235.
    EXPECT_GE(image.pixelColor(49, 5).blue(), 235);
}

TEST(CGradientTest, APictureOnePixelWideOrHighIsNotPainted)
{
    CGradient g;
    // A zero-size image is refused as well; a 2 by 2 image is the smallest size that gets painted.
    for (const QSize size : {QSize(1, 50), QSize(50, 1), QSize(0, 0)}) {
        QImage image(size, QImage::Format_RGB32);
        EXPECT_FALSE(g.Draw(image)) << size.width() << "x" << size.height();
    }
    QImage two(2, 2, QImage::Format_RGB32);
    EXPECT_TRUE(g.Draw(two));
}

} // namespace
