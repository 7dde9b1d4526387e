/*
 * Checks the painted picture of uSideBar pixel by pixel, and tests the SideBarDrawing helpers
 * DrawTextRect and DrawButton on images of their own. The fixture sets the control background to
 * white, so any pixel a bar leaves unpainted stands out. The helpers compare pixels of picture()
 * with WinColor values converted through WinColor::toQColor. Coordinates follow the control's
 * layout: title band at y 13 to 35, panel outline at 36, first item row at x 13, y 46. The last
 * test only writes screenshots to look at.
 */
#include "PropertyBag.h"
#include "SideBarDrawing.h"
#include "TestSideBarSupport.h"
#include "WinColor.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace SideBarDrawing;

// WinColor value of white, used as the control background and as the colour of white item text.
constexpr quint32 White = 0xFFFFFF;

class SideBarPaintTest : public ::testing::Test
{
protected:
    SideBarPaintTest()
    {
        control.resize(197, 367);
        // The background is set before any bar is added, so every later picture is painted over
        // white.
        control.ReadProperties(PropertyBagWith(White));
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static PropertyBag PropertyBagWith(quint32 backColor) { return PropertyBag(QVariantMap{{"BackColor", backColor}}); }

    QRgb at(int x, int y) const { return control.picture().pixel(x, y); }
    // Converts a WinColor value into the QRgb that picture() holds, so expected colours can be
    // written in the control's own form.
    static QRgb rgb(quint32 value) { return WinColor::toQColor(value).rgb(); }
    static QRgb grey(int v) { return qRgb(v, v, v); }

    // Pixels of exactly that colour in a rectangle of the picture.
    int count(const QRect& area, quint32 value) const
    {
        // The loops include the rectangle's right and bottom edges as QRect reports them, so
        // QRect(3, 36, 186, 15) covers exactly 186 * 15 pixels.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                n += at(x, y) == rgb(value) ? 1 : 0;
            }
        }
        return n;
    }

    int rowHeight() const { return qRound(control.TextHeight("A")); }

    uSideBar control;
};

// The title ramp runs from the light colour at x 3 to the dark colour at x 188. From 0 to 185 over
// 185 steps, each column adds one, so column 100 is 100 - 3 = 97. Columns 2 and 189 lie outside
// the band.
TEST_F(SideBarPaintTest, TitleRampRunsFromLightToDarkWithCutUpperCorners)
{
    clsBarNode* bar = control.AddBar("", "");
    bar->setTitleBackColorLight(0x000000);
    bar->setTitleBackColorDark(0xB9B9B9); // 185 per channel over 185 columns: one step a column
    const int bottom = 13 + 22;
    EXPECT_EQ(at(3, bottom), grey(0));
    EXPECT_EQ(at(100, bottom), grey(97));
    EXPECT_EQ(at(188, bottom), grey(185));
    EXPECT_EQ(at(2, bottom), rgb(White));
    EXPECT_EQ(at(189, bottom), rgb(White));

    struct Corner
    {
        int column, firstRow;
    };
    // Each upper corner is cut one row per column: column 3 starts at row 16 and column 6 at row
    // 13, and the right side mirrors this.
    const Corner corners[] = {{3, 16}, {4, 15}, {5, 14}, {6, 13}, {185, 13}, {186, 14}, {187, 15}, {188, 16}};
    for (const Corner& c : corners) {
        EXPECT_EQ(at(c.column, c.firstRow - 1), rgb(White)) << c.column;
        EXPECT_EQ(at(c.column, c.firstRow), grey(c.column - 3)) << c.column;
    }
    // The panel starts under the band with its outline, then the bar's background.
    EXPECT_EQ(at(50, 36), rgb(bar->LineColor()));
    EXPECT_EQ(at(50, 40), rgb(bar->BackColor()));
    EXPECT_EQ(at(3, 40), rgb(bar->LineColor()));
    EXPECT_EQ(at(188, 40), rgb(bar->LineColor()));
    EXPECT_EQ(at(50, 36 + bar->Height), rgb(bar->LineColor()));
    EXPECT_EQ(at(50, 37 + bar->Height), rgb(White));
}

// A control without the white property shows the default ramp ends, a panel in the ramp's dark
// colour, and the control background below the panel.
TEST_F(SideBarPaintTest, DefaultColoursOfTheRampPanelAndControl)
{
    uSideBar plain;
    plain.resize(197, 367);
    clsBarNode* bar = plain.AddBar("", "");
    const QImage& picture = plain.picture();
    EXPECT_EQ(picture.pixel(3, 35), qRgb(99, 0, 49));
    EXPECT_EQ(picture.pixel(188, 35), qRgb(50, 0, 26));
    EXPECT_EQ(picture.pixel(50, 40), qRgb(50, 0, 26));
    EXPECT_EQ(picture.pixel(50, 36 + bar->Height + 5), qRgb(123, 162, 231));
}

// The hosted control sits in the second row, at x 13, y 46 + h + 2. Collapsing hides it and drops
// the panel, so rows 36 to 50 stay white. The next bar's band is then drawn directly below, with
// its light colour at its left end on y 73. The glyph at x 164 to 183 changes as well.
TEST_F(SideBarPaintTest, CollapsedBarDrawsItsTitleOnlyAndHidesHostedControls)
{
    clsBarNode* first = control.AddBar("a", "First");
    first->AddItem({}, "Row");
    QWidget hosted(&control);
    hosted.resize(30, 12);
    clsBarItem* holder = first->AddItem({}, {}, clsBarItem::HostedControl);
    holder->setControl(&hosted);
    EXPECT_FALSE(hosted.isHidden());
    EXPECT_EQ(hosted.pos(), QPoint(13, 46 + rowHeight() + 2));
    clsBarNode* second = control.AddBar("b", "Second");
    second->setTitleBackColorLight(0x00FF00);
    const QImage expandedGlyph = control.picture().copy(164, 13, 20, 20);

    first->setState(0);
    EXPECT_TRUE(hosted.isHidden());
    EXPECT_EQ(count(QRect(3, 36, 186, 15), White), 186 * 15); // no panel under the band
    EXPECT_EQ(at(3, 13 + 38 + 22), rgb(0x00FF00));            // the next band moved up
    const QImage collapsedGlyph = control.picture().copy(164, 13, 20, 20);
    EXPECT_NE(collapsedGlyph, expandedGlyph);

    // Any state but 1 is collapsed, with the expanded bar's glyph.
    first->setState(2);
    EXPECT_TRUE(hosted.isHidden());
    EXPECT_EQ(at(3, 13 + 38 + 22), rgb(0x00FF00));
    EXPECT_EQ(control.picture().copy(164, 13, 20, 20), expandedGlyph);
}

// With MaxItems 2 only three rows show, so the green fourth and fifth items are not painted until
// the scroll bar moves to 2, which shows rows 2 to 4. The next bar's band starts 38 + Height below
// 13, and its light colour at x 3 marks where the panel ends.
TEST_F(SideBarPaintTest, OverflowingBarPaintsMaxItemsPlusOneRows)
{
    clsBarNode* bar = control.AddBar("", "Bar");
    for (int i = 0; i < 5; ++i) {
        clsBarItem* item = bar->AddItem({}, QString("Item %1").arg(i));
        item->setTextColor(i < 3 ? White : 0x00FF00);
    }
    clsBarNode* next = control.AddBar("n", "Next");
    next->setTitleBackColorLight(0xFF0000);
    bar->setMaxItems(2);
    const int h = rowHeight();
    EXPECT_EQ(bar->Height, 20 + 3 * (h + 2));
    EXPECT_EQ(at(3, 13 + 38 + bar->Height + 22), rgb(0xFF0000));
    const QRect panel(4, 37, 150, bar->Height - 2);
    EXPECT_GT(count(panel, White), 0);
    EXPECT_EQ(count(panel, 0x00FF00), 0);

    bar->ScrollControl->setValue(2);
    EXPECT_GT(count(panel, 0x00FF00), 0);
    // Rows 2 to 4: the first row shown is white, the two below green.
    EXPECT_GT(count(QRect(13, 46, 150, h), White), 0);
    EXPECT_EQ(count(QRect(13, 46 + h + 2, 150, 2 * h + 2), White), 0);
}

// Hovering the title swaps its foreground for the over colour. Hovering the first item at y 44
// restores the title and repaints the row with the item's over colour, underlined.
TEST_F(SideBarPaintTest, HoverPaintsTitleAndLinkInTheirOverColours)
{
    clsBarNode* bar = control.AddBar("", "Preferences");
    clsBarItem* link = bar->AddItem("K1", "Personal");
    const QRect caption(11, 13, 150, 23);
    EXPECT_GT(count(caption, bar->TitleForeColor()), 0);
    EXPECT_EQ(count(caption, bar->TitleForeColorOver()), 0);

    moveTo(control, {50, 20});
    EXPECT_EQ(count(caption, bar->TitleForeColor()), 0);
    EXPECT_GT(count(caption, bar->TitleForeColorOver()), 0);

    const int h = rowHeight();
    const QRect row(13, 46, 175, h + 1);
    EXPECT_GT(count(row, link->TextColor()), 0);
    moveTo(control, {50, 44});
    ASSERT_TRUE(link->Selected());
    EXPECT_EQ(count(caption, bar->TitleForeColorOver()), 0);
    EXPECT_EQ(count(row, link->TextColor()), 0); // the row was erased before the repaint
    // The link is underlined: one line of the over colour as wide as most of the text.
    int longest = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        int run = 0;
        for (int x = row.left(); x <= row.right(); ++x) {
            run = at(x, y) == rgb(link->TextColorOver()) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GE(longest, link->Width() - 3);

    // A plain text never takes the over colour.
    clsBarItem* text = bar->AddItem({}, "Plain", clsBarItem::PlainText);
    text->setSelected(true);
    EXPECT_EQ(count(QRect(13, 46 + h + 2, 175, h), text->TextColorOver()), 0);
}

// A 16-pixel icon is drawn at the row start (x 13, y 46). The text starts at x 34, leaving columns
// 29 to 33 clear.
TEST_F(SideBarPaintTest, IconSitsAtTheRowStartAndPushesTheText)
{
    clsBarNode* bar = control.AddBar("", "Bar");
    clsBarItem* item = bar->AddItem({}, "Text");
    QPixmap icon(16, 16);
    icon.fill(QColor(255, 0, 0));
    item->setIconHandle(icon);
    const int height = item->Height();
    // The pixmap's red written as a WinColor value, which rgb() turns back into the fill colour.
    EXPECT_EQ(count(QRect(13, 46, 16, 16), 0x0000FF), 16 * 16);
    EXPECT_EQ(count(QRect(13, 46, 21, height), White), 0);
    EXPECT_GT(count(QRect(34, 46, 150, height), White), 0);
    EXPECT_EQ(count(QRect(29, 46, 5, height), White), 0);
}

// Paints a blue block over the row, writes it into the control's picture, then forces a single-row
// repaint by setting Bold. SpacingAfter 30 shortens the row, so the erase covers x 13 up to 188 -
// 30 = 158 (exclusive) and rows 46 to 46 + h, and column 158 stays blue.
TEST_F(SideBarPaintTest, SingleRowRepaintErasesUpToTheSpacing)
{
    clsBarNode* bar = control.AddBar("", "Bar");
    clsBarItem* item = bar->AddItem({}, "Text");
    item->setSpacingAfter(30);
    const int h = item->Height();
    QImage painted = control.picture();
    {
        QPainter p(&painted);
        p.fillRect(QRect(13, 46, 175, h + 1), QColor(0, 0, 255));
    }
    // picture() returns a const reference, so the const_cast writes the altered image into the
    // control itself.
    const_cast<QImage&>(control.picture()) = painted;
    item->setBold(true);
    EXPECT_EQ(at(13, 46), rgb(bar->BackColor()));
    EXPECT_EQ(at(157, 46 + h), rgb(bar->BackColor()));
    EXPECT_EQ(at(158, 46), qRgb(0, 0, 255));
}

// Changing the selection of a row that is not shown raises its Changed event but leaves the
// picture untouched. This is checked first with the bar collapsed, then with the row scrolled out
// at ScrollValue 2.
TEST_F(SideBarPaintTest, RowsThatAreNotShownAreNotRepainted)
{
    clsBarNode* first = control.AddBar("a", "First");
    for (int i = 0; i < 5; ++i) {
        first->AddItem({}, QString("Item %1").arg(i));
    }
    control.AddBar("b", "Second");

    first->setState(0);
    QImage before = control.picture().copy();
    SideBarRecorder rec(control);
    first->SelectItem(0);
    EXPECT_EQ(rec.take(), QStringList{"Changed ItemChanged item:Item 0 'Selected'"});
    EXPECT_EQ(control.picture(), before);

    first->setState(1);
    first->setMaxItems(2);
    first->ScrollControl->setValue(2);
    before = control.picture().copy();
    first->SelectItem(0);
    EXPECT_EQ(control.picture(), before);
    // A row that is shown is repainted.
    first->SelectItem(3);
    EXPECT_NE(control.picture(), before);
}

// Renders with a fixed font and no antialiasing, so equal text gives equal images. Two ampersands
// draw as one, matching a single ampersand drawn with DT_NOPREFIX. An ampersand before a letter
// only adds an underline below row 12.
TEST_F(SideBarPaintTest, AccessKeysUnderlineAndDoubleAmpersandsShowOne)
{
    const auto render = [](const QString& text, int flags) {
        QImage image(120, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QFont font("Microsoft Sans Serif");
        font.setPointSizeF(8.25);
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setPen(Qt::black);
        DrawTextRect(p, text, 5, 0, 110, 30, flags);
        return image;
    };
    const int caption = DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;
    EXPECT_EQ(render("Alerts && Sounds", caption), render("Alerts & Sounds", caption | DT_NOPREFIX));
    const QImage marked = render("&Close", caption);
    const QImage plain = render("Close", caption);
    EXPECT_NE(marked, plain);
    EXPECT_EQ(marked.copy(0, 0, 120, 12), plain.copy(0, 0, 120, 12)); // only the underline differs
}

// DrawButton's round face leaves all four corners and (18, 1) at the background colour, and its
// centre takes roughly the given face colour.
TEST_F(SideBarPaintTest, ButtonIsARoundFaceOverItsBackground)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    {
        QPainter p(&image);
        DrawButton(p, 0, 0, 20, 20, 0xE4BAAC, 0x310063, 0x1A0032);
    }
    // The in-place averaging rounds down, so a flat face darkens by a step or so.
    const QRgb centre = image.pixel(8, 8);
    EXPECT_NEAR(qRed(centre), 99, 2);
    EXPECT_NEAR(qGreen(centre), 0, 2);
    EXPECT_NEAR(qBlue(centre), 49, 2);
    for (const QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19), QPoint(18, 1)}) {
        EXPECT_EQ(image.pixel(corner), qRgb(10, 20, 30)) << corner.x() << "," << corner.y();
    }
    // The shadow reaches one pixel further right and down than the face.
    EXPECT_NE(image.pixel(16, 9), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(1, 17), qRgb(10, 20, 30));
}

// Writes pictures for a person to look at; nothing is compared.
TEST(SideBarScreenshot, PreferencesPageSelector)
{
    uSideBar control;
    control.resize(197, 367);
    control.ReadProperties(PropertyBag(QVariantMap{{"BackColor", WinColor::ButtonFace}}));
    clsBarNode* bar = control.AddBar("", "Preferences");
    const char* items[][2] = {
        {"K1", "Personal"}, {"K2", "General"}, {"K3", "Sports"}, {"K4", "Alerts && Sounds"}, {"K5", "Contact Us"},
    };
    for (const auto& item : items) {
        bar->AddItem(item[0], item[1], 0);
    }
    // y 43 + h + 4 lies inside the second item's band, so the hover selects K2.
    moveTo(control, {60, 43 + control.TextHeight("A") + 4});
    ASSERT_TRUE(bar->Item("K2")->Selected());
    const QString dir = QStringLiteral(SIDEBAR_SCREENSHOT_DIR);
    const QString path = QDir(dir).filePath("sidebar-preferences.png");
    ASSERT_TRUE(control.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << "\n";

    uSideBar more;
    more.resize(197, 367);
    clsBarNode* collapsed = more.AddBar("a", "Collapsed");
    collapsed->AddItem({}, "Hidden");
    collapsed->setState(0);
    clsBarNode* scrolled = more.AddBar("b", "Overflow");
    // Six items with MaxItems 2 leave three rows shown and a scroll bar.
    for (int i = 1; i <= 6; ++i) {
        scrolled->AddItem({}, QString("Item %1").arg(i));
    }
    scrolled->setMaxItems(2);
    clsBarNode* wrapped = more.AddBar("c", "&Wrapped");
    wrapped->AddItem({}, "A long item text that does not fit on one line of the panel", 1);
    ASSERT_TRUE(more.grab().save(QDir(dir).filePath("sidebar-bars.png")));
}

} // namespace
