/*
 * Checks the global hot-spot table gHotSpots and how a SkinnedForm uses it. AddHotspotRegion
 * builds rows from polygons, HotSpotRow looks them up by 1-based row number, and
 * RemoveWindowHotSpots or releaseHotSpots drops one window's rows. Hover and click handling on the
 * form reads the rows it owns. All windows share the table, so the fixture empties it before and
 * after each test. addRow builds one row and fills in its owner module, action, parent and tip,
 * plus an optional hover picture. modules() flattens the table into numbers so one comparison
 * checks both order and contents.
 */
#include "HotSpots.h"
#include "SkinnedForm.h"
#include "WindowBuilder.h"

#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Corners go top-left, top-right, bottom-right, bottom-left, with w and h reaching the far corner.
// For example, rect(0, 0, 20, 20) ends at (20, 20), but the far edges lie outside the region, so
// the points that hit run from 0 to 19.
QList<QPoint> rect(int x, int y, int w, int h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// A skinned window with a sound button, under the hover rules of the ticker or the board.
class TestForm : public SkinnedForm
{
public:
    TestForm(int16_t module, bool tickerRules)
    {
        setModuleId(module);
        // The two hover-rule flags are always opposite, so each form follows exactly one of the
        // two rule sets.
        setHoverRules({!tickerRules, tickerRules});
        sound = new ImageControl(this);
    }
    ImageControl* picSound() override { return sound; }
    // The square's side equals the image number, so a test can tell which sound image was applied
    // from the picture's width. For example, image 3 gives a width of 3.
    QPixmap ilSound(int image) const override
    {
        QPixmap picture(image, image);
        picture.fill(Qt::red);
        return picture;
    }
    ImageControl* sound;
};

// Each call gets a fresh pen and brush, so every row is built as if it were the first of a build.
int addRow(int module, QList<QPoint> points, int action = 0, int parent = 0, bool picture = false)
{
    DeviceContext dc;
    SavedPen pen;
    SavedBrush brush;
    // The returned row number is 1-based (the first row of an empty table is 1), and HotSpotRow
    // takes that same number.
    const int row = AddHotspotRegion(dc, points, pen, brush, 5, 1, 8, 0);
    HotSpot& spot = *HotSpotRow(row);
    spot.Module = module;
    spot.Action = action;
    spot.Parent = parent;
    spot.Tip = QString("tip %1").arg(action);
    if (picture) {
        QPixmap hover(12, 8);
        hover.fill(Qt::blue);
        spot.Picture = hover;
        // The hover picture goes at the polygon's first corner, which is why a row at rect(30, 0,
        // ...) shows its picture at (30, 0).
        spot.X = static_cast<int16_t>(points.first().x());
        spot.Y = static_cast<int16_t>(points.first().y());
    }
    return row;
}

QList<int> modules()
{
    QList<int> result;
    for (const HotSpot& row : gHotSpots) {
        // With the action set to the row's original position, as the removal test does, 105 reads
        // as "module 1, row 5".
        result << row.Module * 100 + row.Action;
    }
    return result;
}

class HotSpotTest : public ::testing::Test
{
protected:
    void SetUp() override { gHotSpots.clear(); }
    void TearDown() override { gHotSpots.clear(); }
};

// On the first call, the empty saved pen and brush take the surface's pen and brush, and the
// surface is left with neither. The second call's other arguments give that row's own brush but do
// not overwrite what was saved.
TEST_F(HotSpotTest, FirstHotSpotOfABuildSavesTheSurfacePenAndBrush)
{
    DeviceContext dc{QPen(Qt::green), QBrush(Qt::yellow)};
    SavedPen pen;
    SavedBrush brush;
    EXPECT_EQ(AddHotspotRegion(dc, rect(0, 0, 10, 10), pen, brush, 5, 1, 8, 0), 1);
    ASSERT_TRUE(pen && brush);
    EXPECT_EQ(pen->color(), QColor(Qt::green));
    EXPECT_EQ(brush->color(), QColor(Qt::yellow));
    EXPECT_EQ(dc.pen.style(), Qt::NoPen);
    EXPECT_EQ(dc.brush.style(), Qt::NoBrush);

    EXPECT_EQ(AddHotspotRegion(dc, rect(0, 0, 10, 10), pen, brush, 0, 0, 0, 12), 2);
    EXPECT_EQ(pen->color(), QColor(Qt::green));
    EXPECT_EQ(gHotSpots[1].hBrush.color(), QColor(0, 0, 255));
}

// A 100 by 20 polygon hits from x 0 to 99 and y 0 to 19. A single point has no area, and the
// triangle's hypotenuse excludes (18, 18).
TEST_F(HotSpotTest, PolygonRegionsLeaveOutTheFarEdges)
{
    const int row = addRow(100, {{0, 0}, {100, 0}, {100, 20}, {0, 20}});
    const QRegion& region = HotSpotRow(row)->hRgn;
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 100, 20));
    EXPECT_TRUE(region.contains(QPoint(99, 19)));
    EXPECT_FALSE(region.contains(QPoint(100, 10)));

    // A point with no area and a triangle.
    EXPECT_TRUE(HotSpotRow(addRow(100, {{5, 5}}))->hRgn.isEmpty());
    const QRegion& triangle = HotSpotRow(addRow(100, {{0, 0}, {20, 0}, {0, 20}}))->hRgn;
    EXPECT_TRUE(triangle.contains(QPoint(2, 2)));
    EXPECT_FALSE(triangle.contains(QPoint(18, 18)));
}

TEST_F(HotSpotTest, RemovingAWindowsRowsFillsTheHolesFromTheEnd)
{
    struct Case
    {
        const char* what;
        QList<int> owners; // module of each row, in order
        int closing;
        QList<int> after; // module*100 + original row number
    };
    // The holes are filled from the end. For owners {1,2,1,2,1} with module 2 closing, row 5 moves
    // into row 2, giving {1,5,1,2}. Row 4 is then the last row and is simply dropped, leaving 101,
    // 105, 103.
    const Case cases[] = {
        {"all rows of the closing window", {7, 7, 7}, 7, {}},
        {"rows 2 and 4 of five", {1, 2, 1, 2, 1}, 2, {101, 105, 103}},
        {"no row of that window", {1, 1}, 3, {101, 102}},
        {"rows 11 to 15 of 15",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2},
         2,
         {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHotSpots.clear();
        for (int i = 0; i < c.owners.size(); ++i) {
            addRow(c.owners[i], rect(0, 0, 5, 5), i + 1);
        }
        RemoveWindowHotSpots(c.closing);
        EXPECT_EQ(modules(), c.after);
    }
    // After a window owning rows 11 to 15 of 15 closes, the next row is row 11.
    EXPECT_EQ(addRow(3, rect(0, 0, 1, 1)), 11);
    EXPECT_EQ(HotSpotRow(12), nullptr);
    EXPECT_EQ(HotSpotRow(0), nullptr);
}

TEST_F(HotSpotTest, HoverShowsThePictureOfTheRowUnderThePointer)
{
    TestForm form(100, true);
    TestForm other(108, true);
    // This row covers every point tested but belongs to module 108, so form 100 never hits it.
    addRow(108, rect(0, 0, 50, 50), 1, 0, true); // another window's row
    const int plain = addRow(100, rect(0, 0, 20, 20), 204);
    const int pictured = addRow(100, rect(30, 0, 20, 20), 212, 0, true);
    const int second = addRow(100, rect(60, 0, 20, 20), 213, 0, true);

    // The plain row counts as a hit (pointer 99), but with no picture nothing goes into picOver.
    form.Form_MouseMove({10, 5});
    EXPECT_EQ(form.CurrentHotSpot, plain);
    EXPECT_TRUE(form.OverHotSpot);
    EXPECT_EQ(form.mousePointer(), 99);
    EXPECT_EQ(form.picOver.count(), 0);

    form.Form_MouseMove({35, 5});
    EXPECT_EQ(form.CurrentHotSpot, pictured);
    ASSERT_EQ(form.picOver.UBound(), 1);
    EXPECT_EQ(form.picOver.at(1)->Tag, "Action=212");
    EXPECT_EQ(form.picOver.at(1)->toolTip(), "tip 212");
    EXPECT_EQ(form.picOver.at(1)->pos(), QPoint(30, 0));

    // Moving to another pictured row replaces the shown picture instead of adding one, so the
    // count stays 1.
    form.Form_MouseMove({65, 5});
    EXPECT_EQ(form.CurrentHotSpot, second);
    ASSERT_EQ(form.picOver.count(), 1);
    EXPECT_EQ(form.picOver.at(form.picOver.UBound())->Tag, "Action=213");

    form.Form_MouseMove({90, 30});
    EXPECT_EQ(form.CurrentHotSpot, 0);
    EXPECT_FALSE(form.OverHotSpot);
    EXPECT_EQ(form.mousePointer(), 0);
    EXPECT_EQ(form.picOver.count(), 0);
}

TEST_F(HotSpotTest, AClickActsOnlyOnAnExistingRowOfTheWindow)
{
    TestForm form(100, true);
    EXPECT_EQ(form.currentRow(), nullptr);
    const int row = addRow(100, rect(0, 0, 20, 20), 204);
    form.Form_MouseMove({5, 5});
    ASSERT_EQ(form.currentRow(), HotSpotRow(row));

    // Another window closed and this row number now holds another window's row, or none.
    gHotSpots[0].Module = 108;
    EXPECT_EQ(form.currentRow(), nullptr);
    gHotSpots.clear();
    EXPECT_EQ(form.currentRow(), nullptr);
}

TEST_F(HotSpotTest, ServedTipsShowAsPlainText)
{
    TestForm form(100, true);
    const int row = addRow(100, rect(0, 0, 20, 20), 212, 0, true);
    // The tip is escaped before it is shown. Reading the tooltip back as HTML gives the raw text,
    // markup characters included.
    HotSpotRow(row)->Tip = "<b>Bold</b> & more";
    form.Form_MouseMove({5, 5});
    ASSERT_EQ(form.picOver.count(), 1);
    QTextDocument shown;
    shown.setHtml(form.picOver.at(1)->toolTip());
    EXPECT_EQ(shown.toPlainText(), "<b>Bold</b> & more");
    EXPECT_EQ(PlainToolTip("Close"), "Close");
}

TEST_F(HotSpotTest, ARepeatedHitOnTheFirstRowShowsNoPictureUntilThePointerLeaves)
{
    TestForm form(100, true);
    const int first = addRow(100, rect(0, 0, 20, 20), 210, 0, true);
    form.Form_MouseMove({5, 5});
    EXPECT_EQ(form.picOver.count(), 1);
    // A second move inside the same first row keeps the hit but takes the picture away. Only
    // leaving the row and coming back shows it again.
    form.Form_MouseMove({6, 6});
    EXPECT_EQ(form.CurrentHotSpot, first);
    EXPECT_EQ(form.picOver.count(), 0);
    form.Form_MouseMove({50, 50});
    form.Form_MouseMove({5, 5});
    EXPECT_EQ(form.picOver.count(), 1);
}

TEST_F(HotSpotTest, ParentAndSoundButtonFollowEachWindowsRules)
{
    struct Case
    {
        const char* what;
        bool tickerRules;
        QString tag;
        QString soundTag;
        bool hits;      // the row has parent 3
        int soundWidth; // the picture the sound button gets (0: untouched)
    };
    // A row with parent 3 is hit only when the form's Tag names parent 3: any letter case under
    // ticker rules, only "Parent" under board rules. The sound button shows the image numbered by
    // its Tag when that Tag is a number, whether or not the row is hit. An empty or text Tag
    // leaves its picture empty (width 0).
    const Case cases[] = {
        {"ticker, any case", true, "parent=3", "3", true, 3},
        {"board, exact key", false, "parent=3", "3", false, 3},
        {"board, Parent=3", false, "Parent=3", "x", true, 0},
        {"ticker, empty sound tag", true, "Other=1|Parent=3", "", true, 0},
        {"ticker, text sound tag", true, "Parent=0", "x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHotSpots.clear();
        TestForm form(100, c.tickerRules);
        addRow(100, rect(0, 0, 20, 20), 1, 3);
        form.Tag = c.tag;
        form.sound->Tag = c.soundTag;
        form.Form_MouseMove({5, 5});
        EXPECT_EQ(form.OverHotSpot, c.hits);
        EXPECT_EQ(form.sound->picture().width(), c.soundWidth);
    }
}

TEST_F(HotSpotTest, CoordinatesShowOnlyWhileTheirLabelIsVisible)
{
    TestForm form(100, true);
    form.Form_MouseMove({10, 5});
    EXPECT_EQ(form.lblcoordenates->text(), "");
    // The label's text is set only while the label is visible, and a child can be visible only
    // once its window is shown.
    form.show();
    form.lblcoordenates->show();
    form.Form_MouseMove({10, 5});
    EXPECT_EQ(form.lblcoordenates->text(), "X = 10 Y = 5");
}

TEST_F(HotSpotTest, ClosingAWindowReleasesItsRowsAndSavedObjects)
{
    TestForm ticker(100, true);
    TestForm board(108, false);
    ticker.SavedPens.append(QPen());
    ticker.SavedBrushes.append(QBrush());
    addRow(100, rect(0, 0, 1, 1));
    addRow(108, rect(0, 0, 1, 1));
    // Each window's release removes only its own module's rows. The ticker's release also empties
    // its saved pens.
    board.releaseHotSpots();
    ASSERT_EQ(gHotSpots.size(), 1);
    EXPECT_EQ(gHotSpots[0].Module, 100);
    ticker.releaseHotSpots();
    EXPECT_TRUE(gHotSpots.isEmpty());
    EXPECT_TRUE(ticker.SavedPens.isEmpty());
}

} // namespace
