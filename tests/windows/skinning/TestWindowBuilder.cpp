/*
 * Checks BuildModuleObjects, which turns a module's ModuleObject list in gModules into controls
 * and hot-spot rows on a frmDesktop window. It also checks the helpers the builder relies on:
 * ParseStyleList, ApplyFontSetting, RegionFromBitmap and the Pictures lookup. Each build first
 * appends a ModuleEntry and an empty pen and brush slot to the window. It then passes the entry's
 * index and the slot's 1-based number, and the build's first hot spot fills that slot. Pictures
 * and settings come from files written through WindowsFixture. Several tests confirm that an
 * object the builder cannot build is skipped while the rest of the list is still built.
 */
#include "FlashPlaceholder.h"
#include "MsgScroller.h"
#include "Pictures.h"
#include "Skin.h"
#include "WinColor.h"
#include "WindowBuilder.h"
#include "WindowsFixture.h"
#include "frmDesktop.h"
#include "ucFormattedLabel.h"

#include <QPainter>

namespace {

ModuleObject object(int component, int parent = 0)
{
    ModuleObject o;
    o.Component = component;
    o.Parent = parent;
    o.Module = 100;
    return o;
}

ModuleObject hotSpot(const QString& polygon, int action, const QString& image = {})
{
    // Coordenates holds the polygon as "x,y" pairs separated by ';'. X and Y (4, 6) are where a
    // hover picture goes.
    ModuleObject o = object(HotSpotComponent);
    o.Coordenates = polygon;
    o.Action = action;
    o.Image = image;
    o.Tip = "tip";
    o.X = 4;
    o.Y = 6;
    return o;
}

class WindowBuilderTest : public WindowsFixture
{
protected:
    // Builds the objects into a new ticker window as its first module build.
    void build(const QList<ModuleObject>& objects, int16_t parent = 0)
    {
        gModules.append(ModuleEntry{100, objects});
        form.SavedPens.append(std::nullopt);
        form.SavedBrushes.append(std::nullopt);
        // After the append, SavedPens.size() is the 1-based number of the slot just added, so the
        // builder fills that slot and no earlier window's slot.
        BuildModuleObjects(&form, gModules.size() - 1, static_cast<int>(form.SavedPens.size()), parent);
    }
    // BuildModuleObjects writes each object's ControlIndex back into this list, which is why the
    // tests read it here.
    const QList<ModuleObject>& built() const { return gModules.last().Objects; }

    frmDesktop form;
};

TEST(StyleList, ParsesKnownKeysInOrder)
{
    struct Case
    {
        const char* text;
        std::optional<QList<StyleSetting::Kind>> kinds;
    };
    using K = StyleSetting;
    // Keys match in any letter case, and unknown keys such as Speed are dropped. A known key with
    // no value, a non-boolean bold, a non-numeric colour, or a zero or empty size rejects the
    // whole list.
    const Case cases[] = {
        {"BackColor=0;ForeColor=65535;FontFace=Arial;FontSize=8;FontBold=True",
         QList<K::Kind>{K::BackColor, K::ForeColor, K::FontFace, K::FontSize, K::FontBold}},
        {"forecolor=255;FontSize=9.6;Speed=4", QList<K::Kind>{K::ForeColor, K::FontSize}},
        {"", QList<K::Kind>{}},
        {"Speed;;other=1", QList<K::Kind>{}},
        {"FontBold", std::nullopt},
        {"FontBold=maybe", std::nullopt},
        {"ForeColor=red", std::nullopt},
        {"FontSize=0", std::nullopt},
        {"FontSize=", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseStyleList(c.text);
        ASSERT_EQ(parsed.has_value(), c.kinds.has_value()) << c.text;
        if (!parsed) {
            continue;
        }
        QList<StyleSetting::Kind> kinds;
        for (const StyleSetting& s : *parsed) {
            kinds << s.kind;
        }
        EXPECT_EQ(kinds, *c.kinds) << c.text;
    }
    // FontSize 9.6 reads as 10 and 2.5 as 2. Settings apply in order, so the later size wins on
    // the font.
    const auto style = ParseStyleList("forecolor=255;FontSize=9.6;FontSize=2.5;FontBold=0;FontFace=Arial");
    ASSERT_TRUE(style);
    EXPECT_EQ((*style)[0].color, 255u);
    EXPECT_EQ((*style)[1].size, 10);
    QFont font;
    for (const StyleSetting& s : *style) {
        font = ApplyFontSetting(font, s);
    }
    EXPECT_EQ(font.pointSize(), 2);
    EXPECT_FALSE(font.bold());
    EXPECT_EQ(font.family(), "Arial");
}

TEST_F(WindowBuilderTest, BuildsOnlyTheRequestedParent)
{
    build({hotSpot("0,0;10,0;10,10;0,10", 201), hotSpot("0,0;10,0;10,10;0,10", 202), hotSpot("0,0;5,0;5,5", 203)});
    // Moving the second object to parent 5 and rebuilding with parent 0 leaves it out. ObjectIndex
    // keeps each object's 1-based place in the list, so the result has 1 and 3 with no 2.
    gModules.last().Objects[1].Parent = 5;
    gHotSpots.clear();
    form.SavedPens.clear();
    form.SavedBrushes.clear();
    build(gModules.last().Objects);
    ASSERT_EQ(gHotSpots.size(), 2);
    EXPECT_EQ(gHotSpots[0].Action, 201);
    EXPECT_EQ(gHotSpots[0].ObjectIndex, 1);
    EXPECT_EQ(gHotSpots[1].Action, 203);
    EXPECT_EQ(gHotSpots[1].ObjectIndex, 3);
    EXPECT_EQ(gHotSpots[1].Module, 100);
    EXPECT_EQ(gHotSpots[1].Tip, "tip");
}

TEST_F(WindowBuilderTest, HotSpotsWithAndWithoutPictures)
{
    writePicture("Over.png", {30, 10}, Qt::yellow);
    ModuleObject bare = hotSpot("0,0;100,0;100,20;0,20", 204);
    bare.Width = 30;
    // "over.PNG" finds Over.png. The bare row gets no picture and a width of 0, even though its
    // object has a Width of 30.
    ModuleObject pictured = hotSpot("0,30;10,30;10,40", 212, "over.PNG");
    pictured.Width = 30;
    pictured.Height = 10;
    build({bare, pictured});
    ASSERT_EQ(gHotSpots.size(), 2);
    EXPECT_EQ(gHotSpots[0].hRgn, QRegion(0, 0, 100, 20));
    EXPECT_FALSE(gHotSpots[0].Picture);
    EXPECT_EQ(gHotSpots[0].Width, 0);
    ASSERT_TRUE(gHotSpots[1].Picture);
    EXPECT_EQ(gHotSpots[1].Picture->size(), QSize(30, 10));
    EXPECT_EQ(QPoint(gHotSpots[1].X, gHotSpots[1].Y), QPoint(4, 6));
    EXPECT_EQ(QSize(gHotSpots[1].Width, gHotSpots[1].Height), QSize(30, 10));
    // The first hot spot of the build filled the window's slot.
    EXPECT_TRUE(form.SavedPens.last().has_value());
}

TEST_F(WindowBuilderTest, SkinGivesPictureShapeAndDocking)
{
    QImage skin(40, 20, QImage::Format_RGB32);
    skin.fill(Qt::magenta);
    {
        QPainter painter(&skin);
        painter.fillRect(5, 2, 30, 16, Qt::darkGreen);
        // Magenta is the transparent colour here, so the window's mask is the green block with
        // this 2 by 2 hole cut out.
        painter.fillRect(10, 8, 2, 2, Qt::magenta); // a hole inside
    }
    ASSERT_TRUE(skin.save(gImagesPath + "/Skin.png", "PNG"));

    ModuleObject docked = object(SkinComponent);
    docked.Image = "skin.png";
    build({docked});
    EXPECT_EQ(form.size(), QSize(40, 20));
    // The module-100 window is moved to this point. A module-108 window built from the same skin
    // keeps the position it already had.
    EXPECT_EQ(form.pos(), QPoint(1880, 0));
    EXPECT_EQ(form.Tag, "Parent=0");
    QRegion expected = QRegion(5, 2, 30, 16) - QRegion(10, 8, 2, 2);
    EXPECT_TRUE((form.mask() ^ expected).isEmpty());

    frmDesktop board;
    board.move(100, 200);
    ModuleObject elsewhere = docked;
    elsewhere.Module = 108;
    gModules.append(ModuleEntry{108, {elsewhere}});
    board.SavedPens.append(std::nullopt);
    board.SavedBrushes.append(std::nullopt);
    BuildModuleObjects(&board, gModules.size() - 1, 1, 0);
    EXPECT_EQ(board.pos(), QPoint(100, 200));
}

TEST(RegionFromBitmap, KeyColourIsTransparent)
{
    QImage plain(8, 4, QImage::Format_RGB32);
    plain.fill(Qt::blue);
    // An image that is entirely one colour gives an empty region.
    EXPECT_TRUE(RegionFromBitmap(plain).isEmpty());

    QImage image = plain;
    image.setPixel(0, 1, qRgb(255, 0, 0));
    image.setPixel(7, 3, qRgb(255, 0, 0));
    // Only an exact match counts as the key colour. A blue of 254 falls inside the region.
    image.setPixel(3, 3, qRgb(0, 0, 254));
    const QRegion expected = QRegion(0, 1, 1, 1) + QRegion(3, 3, 1, 1) + QRegion(7, 3, 1, 1);
    EXPECT_TRUE((RegionFromBitmap(image) ^ expected).isEmpty());
}

TEST_F(WindowBuilderTest, MarqueeLinesTakeTheirStyleAndTag)
{
    ModuleObject skip = object(NoComponent);
    ModuleObject styled = object(MarqueeComponent);
    styled.Coordenates = "forecolor=255;FontSize=9.6;Speed=4";
    styled.X = 10;
    styled.Y = 5;
    styled.Width = 200;
    styled.Height = 14;
    styled.Tip = "moves";
    ModuleObject plain = object(MarqueeComponent);
    build({skip, styled, plain});

    // The NoComponent object takes no control, so the two marquee lines are numbered 1 and 2 among
    // marquees. The tag "Reference=2" gives the styled line's 1-based place among all the objects.
    ASSERT_EQ(built()[1].ControlIndex, 1);
    ASSERT_EQ(built()[2].ControlIndex, 2);
    MsgScroller* line = form.mqMarquee()->at(1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ForeColor(), 255u);
    EXPECT_EQ(line->font().pointSize(), 10);
    EXPECT_EQ(line->geometry(), QRect(10, 5, 200, 14));
    EXPECT_EQ(ControlTag(line), "Reference=2");
    EXPECT_EQ(line->toolTip(), "moves");
    EXPECT_EQ(line->ScrollInterval(), 75);
    EXPECT_EQ(line->ScrollSpeed(), 3);
    MsgScroller* other = form.mqMarquee()->at(2);
    // With no style list, a line keeps the system button-text colour and a Courier New font.
    EXPECT_EQ(other->ForeColor(), WinColor::ButtonText);
    EXPECT_EQ(other->font().family(), QFont("Courier New").family());
    EXPECT_EQ(ControlTag(other), "Reference=3");
}

TEST_F(WindowBuilderTest, SettingsSwitchLogosLabelPicturesAndSound)
{
    writePicture("logo.png", {12, 12}, Qt::red);
    writePicture("label.png", {20, 10}, Qt::green);
    ModuleObject logo = object(LogoComponent);
    logo.Image = "logo.png";
    logo.ControlIndex = 7;
    ModuleObject label = object(LabelComponent);
    label.Image = "label.png";
    label.Action = 206;
    label.Width = 100;
    label.Height = 30;
    ModuleObject sound = object(SoundButtonComponent);
    sound.X = 50;
    sound.Tip = "Sound";

    struct Case
    {
        QByteArray settings;
        bool logo;
        bool labelPicture;
        QString soundTag;
        int soundImage;
    };
    // The logo is built unless DisplayLogo is false, and when it is not built its ControlIndex
    // keeps the value 7 the object had. The label's picture follows DisplayOddmark, and the sound
    // button's Tag and image follow Sound.
    const Case cases[] = {
        {"", true, true, "1", 1},
        {"[General]\nDisplayOddmark=0\nDisplayLogo=0\nSound=3\n", false, false, "3", 3},
        // Not truth values: the switches keep their default; the sound number reads as start-up reads it.
        {"[General]\nDisplayOddmark=maybe\nDisplayLogo=maybe\nSound=1.2\n", true, true, "1.2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.constData());
        writeSettings(c.settings);
        frmDesktop window;
        gModules.append(ModuleEntry{100, {logo, label, sound}});
        window.SavedPens.append(std::nullopt);
        window.SavedBrushes.append(std::nullopt);
        BuildModuleObjects(&window, gModules.size() - 1, 1, 0);

        EXPECT_EQ(window.picImage()->count(), c.logo ? 1 : 0);
        EXPECT_EQ(built()[0].ControlIndex, c.logo ? 1 : 7);
        ucFormattedLabel* built = window.txt()->at(1);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(!built->Picture().isNull(), c.labelPicture);
        EXPECT_EQ(built->MousePointer(), 0); // no hand.ico: the standard pointing hand
        EXPECT_EQ(built->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(window.picSound()->Tag, c.soundTag);
        EXPECT_EQ(window.picSound()->toolTip(), "Sound");
        EXPECT_EQ(window.picSound()->pos().x(), 50);
        EXPECT_EQ(window.picSound()->picture().toImage(), window.ilSound(c.soundImage).toImage());
        // The hover reset reads the Tag back to the same picture.
        window.Form_MouseMove(QPoint(1, 1));
        EXPECT_EQ(window.picSound()->picture().toImage(), window.ilSound(c.soundImage).toImage());
    }
}

TEST_F(WindowBuilderTest, FlashKeepsItsAddressAndLetsClicksThrough)
{
    ModuleObject movie = object(FlashComponent);
    movie.URL = "http://movies/%Code%.swf";
    movie.Width = 60;
    movie.Height = 20;
    build({movie});
    FlashPlaceholder* placeholder = form.swfDesktop()->at(1);
    ASSERT_NE(placeholder, nullptr);
    // The address is kept exactly as written, with %Code% unexpanded. The placeholder ignores the
    // mouse, so clicks reach the window under it.
    EXPECT_EQ(placeholder->movie(), "http://movies/%Code%.swf");
    EXPECT_EQ(placeholder->size(), QSize(60, 20));
    EXPECT_TRUE(placeholder->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(WindowBuilderTest, ObjectsThatCannotBeBuiltAreSkipped)
{
    writePicture("logo.png", {12, 12}, Qt::red);
    ModuleObject missingLogo = object(LogoComponent);
    missingLogo.Image = "nothere.png";
    ModuleObject badPolygon = hotSpot("0,0;10,x;5,5", 1);
    ModuleObject pointWithoutComma = hotSpot("0,0;10", 1);
    ModuleObject emptyPolygon = hotSpot("", 1);
    ModuleObject badStyle = object(MarqueeComponent);
    badStyle.Coordenates = "FontSize=big";
    ModuleObject labelWithBadStyle = object(LabelComponent);
    labelWithBadStyle.Coordenates = "FontBold=maybe";
    ModuleObject missingSkin = object(SkinComponent);
    missingSkin.Image = "noskin.png";
    ModuleObject noBrowser = object(BrowserComponent);
    ModuleObject unknown = object(12);
    ModuleObject good = object(LogoComponent);
    good.Image = "LOGO.png";
    // The objects, in order: a missing logo picture, a polygon with a non-number, a point without
    // a comma, an empty polygon, two bad style lists, a missing skin, a browser, and a component
    // number the builder does not handle. None of them adds a row or control, and none of them
    // stops the final logo ("LOGO.png" matching logo.png) from being built as control 1.
    build({missingLogo, badPolygon, pointWithoutComma, emptyPolygon, badStyle, labelWithBadStyle, missingSkin,
           noBrowser, unknown, good});

    EXPECT_TRUE(gHotSpots.isEmpty());
    EXPECT_EQ(form.mqMarquee()->count(), 0);
    EXPECT_EQ(form.txt()->count(), 0);
    EXPECT_EQ(form.Tag, "");
    EXPECT_EQ(built()[0].ControlIndex, 0);
    EXPECT_EQ(built().last().ControlIndex, 1);
    EXPECT_EQ(form.picImage()->count(), 1);
}

TEST_F(WindowBuilderTest, AMissingPictureLeavesTheControlWorking)
{
    // The close and page hot spots, and the game-information label, must not vanish with a picture.
    ModuleObject close = hotSpot("0,0;10,0;10,10;0,10", 205, "gone.png");
    ModuleObject gameLabel = object(LabelComponent);
    gameLabel.Image = "gone.png";
    gameLabel.Action = 206;
    gameLabel.Width = 80;
    gameLabel.Height = 20;
    build({close, gameLabel});

    ASSERT_EQ(gHotSpots.size(), 1);
    EXPECT_EQ(gHotSpots[0].Action, 205);
    EXPECT_EQ(gHotSpots[0].hRgn, QRegion(0, 0, 10, 10));
    EXPECT_FALSE(gHotSpots[0].Picture);
    ucFormattedLabel* label = form.txt()->at(1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(built()[1].ControlIndex, 1);
    EXPECT_TRUE(label->Picture().isNull());
    EXPECT_EQ(label->size(), QSize(80, 20));
    EXPECT_EQ(ControlTag(label), "Reference=2");
}

TEST_F(WindowBuilderTest, PicturesAreFoundIgnoringCase)
{
    QDir().mkpath(gImagesPath + "/Sub");
    writePicture("Sub/Hover.PNG", {3, 3}, Qt::red);
    // A backslash path is matched in any letter case inside the images folder. A path that leaves
    // the folder, an absolute path, or a folder name all give an empty string.
    EXPECT_EQ(Pictures::imageFile("sub\\hover.png"), gImagesPath + "/Sub/Hover.PNG");
    EXPECT_EQ(Pictures::imageFile("../images/Sub/Hover.PNG"), "");
    EXPECT_EQ(Pictures::imageFile("/etc/passwd"), "");
    EXPECT_EQ(Pictures::imageFile("sub"), "");
    EXPECT_FALSE(Pictures::load("missing.png"));
}

} // namespace
