/*
 * Checks the art the demo generates against the layouts that use it. It covers pictures written to
 * a package folder, skins whose size and key-colour corners fit each module, hover pictures, the
 * back colours under marquees and labels, the parts the ticker and board layouts must hold, and
 * the wave sounds. Two helpers read a BackColor out of a style list so it can be compared with
 * skin pixels.
 */
#include "Art.h"
#include "Layouts.h"
#include "ResourcePackage.h"
#include "Twips.h"

#include <QDir>
#include <QImage>
#include <QRegion>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Layouts;

// Unpacks a colour whose low byte is red, then green, then blue: 0x00FF8000 gives red 0x00, green
// 0x80, blue 0xFF.
QColor fromWinColor(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The BackColor of a style list.
std::optional<QColor> backColor(const QString& styles)
{
    // Pairs split on ';' and then '='; a pair with no '=' or with more than one is skipped, and
    // the first BackColor in any letter case wins. toUInt reads decimal and gives 0 for text it
    // cannot read.
    for (const QString& pair : styles.split(QLatin1Char(';'))) {
        const QStringList kv = pair.split(QLatin1Char('='));
        if (kv.size() == 2 && kv.at(0).compare(QLatin1String("BackColor"), Qt::CaseInsensitive) == 0) {
            return fromWinColor(kv.at(1).toUInt());
        }
    }
    return std::nullopt;
}

TEST(DemoArt, EveryPictureALayoutNamesIsInThePackageFolder)
{
    QTemporaryDir dir;
    QString error;
    // writePackageFolder reports its failure through error, which is printed when the assertion
    // fails.
    ASSERT_TRUE(Art::writePackageFolder(dir.path(), &error)) << error.toStdString();
    const QStringList names = QDir(dir.path()).entryList(QDir::Files);
    // A set of file names, so each lookup below is direct.
    const QSet<QString> files(names.begin(), names.end());
    for (int number : modules()) {
        for (const LayoutObject& o : module(number)) {
            if (!o.image.isEmpty()) {
                EXPECT_TRUE(files.contains(o.image)) << o.image.toStdString();
                // Each named picture must also load as an image, not merely exist.
                EXPECT_FALSE(QImage(QDir(dir.path()).filePath(o.image)).isNull()) << o.image.toStdString();
            }
        }
    }
    for (const char* name : {"hand.ico", "icon.ico", "msg.wav", "promo.wav", "female.wav", "male.wav"}) {
        EXPECT_TRUE(files.contains(QLatin1String(name))) << name;
    }
    // The hand icon must load at 32 by 32 pixels.
    EXPECT_EQ(QImage(QDir(dir.path()).filePath("hand.ico")).size(), QSize(32, 32));
}

TEST(DemoArt, SkinsFitTheirLayouts)
{
    for (int number : modules()) {
        SCOPED_TRACE(number);
        const QList<LayoutObject> objects = module(number);
        ASSERT_FALSE(objects.isEmpty());
        // Each module's first object is its skin, and that object's rect gives the size the skin
        // picture must have.
        ASSERT_EQ(objects.first().component, Skin);
        const QImage skin = Art::skin(number);
        EXPECT_EQ(skin.size(), objects.first().rect().size());
        // Corners are cut away by the key colour; what the window keeps is one piece.
        EXPECT_EQ(skin.pixel(0, 0), Art::keyColour());
        EXPECT_NE(skin.pixel(skin.width() / 2, skin.height() / 2), Art::keyColour());

        for (const LayoutObject& o : objects) {
            // Every object of the module lies wholly inside its skin.
            EXPECT_TRUE(skin.rect().contains(o.rect())) << o.object;
            EXPECT_EQ(o.module, number);
            EXPECT_EQ(o.parent, 0) << "the builders build parent 0 only";
            if (o.component == HotSpot && !o.image.isEmpty()) {
                EXPECT_EQ(Art::hoverPicture(o).size(), o.rect().size());
                // A hover picture must differ from the skin area beneath it, or hovering would
                // show no change.
                EXPECT_NE(Art::hoverPicture(o), skin.copy(o.rect())) << "hover looks like the skin: " << o.object;
            }
            // A marquee line or label stands on the skin in its own back colour, seamlessly.
            if (const std::optional<QColor> back = backColor(o.coordenates)) {
                // Pixels one in from the top-left and two in from the right and bottom are
                // sampled. For x 10 and width 100 that is columns 11 and 108, both inside the
                // rect, whose last column is 109.
                EXPECT_EQ(QColor(skin.pixel(o.x + 1, o.y + 1)), *back) << o.object;
                EXPECT_EQ(QColor(skin.pixel(o.x + o.width - 2, o.y + o.height - 2)), *back) << o.object;
            }
        }
    }
}

TEST(DemoArt, TheTickerLayoutHasEveryPartTheTickerUses)
{
    // A multimap keeps every action of a component kind, since one kind appears many times with
    // different actions.
    QMultiMap<int, int> parts; // component -> action
    for (const LayoutObject& o : module(kTicker)) {
        parts.insert(o.component, o.action);
    }
    EXPECT_TRUE(parts.contains(Marquee, LinesLine));
    EXPECT_TRUE(parts.contains(Marquee, FeedsLine));
    EXPECT_TRUE(parts.contains(Label, GameLabel));
    EXPECT_TRUE(parts.contains(SoundButton));
    EXPECT_TRUE(parts.contains(Logo));
    for (int action : {Hide, Close, PreviousGame, NextGame, Preferences, BoardWindow}) {
        EXPECT_TRUE(parts.contains(HotSpot, action)) << action;
    }
    // Exactly four hot spots open the browser window.
    EXPECT_EQ(parts.values(HotSpot).count(BrowserWindow), 4);

    QMultiMap<int, int> board;
    for (const LayoutObject& o : module(kBoard)) {
        board.insert(o.component, o.action);
    }
    for (int action : {Hide, Close, PreviousGame, NextGame, Preferences, BackToTicker}) {
        EXPECT_TRUE(board.contains(HotSpot, action)) << action;
    }
    EXPECT_TRUE(board.contains(Label, GameLabel));
}

// The browser window opens 200 twips up from the ticker's lower edge and covers that band: the
// ticker keeps its controls above it and draws nothing there but its plain body.
TEST(DemoArt, TheTickerKeepsTheBandTheBrowserWindowCoversPlain)
{
    const QImage skin = Art::skin(kTicker);
    // 200 twips are taken off the skin's height in twips and the result is converted back, giving
    // the first pixel row the browser window covers.
    const int covered = Twips::toPixelsY(Twips::fromPixelsY(skin.height()) - 200);
    ASSERT_LT(covered, skin.height());
    for (const LayoutObject& o : module(kTicker)) {
        if (o.component != Skin) {
            // Every part but the skin must end above that row.
            EXPECT_LT(o.rect().bottom(), covered) << o.object << " " << o.tip.toStdString();
        }
    }
    // Inside the rounded corners each row of the body is one colour: no text, legend or button.
    for (int y = covered; y < skin.height(); ++y) {
        // Twelve columns are left out at each side for the rounded corners, and every pixel is
        // compared with the one in column 12 of its row.
        for (int x = 12; x < skin.width() - 12; ++x) {
            ASSERT_EQ(skin.pixel(x, y), skin.pixel(12, y)) << x << "," << y;
        }
    }
}

TEST(DemoArt, SoundsAreShortPcmWaves)
{
    for (const char* name : {"msg", "promo", "female", "male"}) {
        const QByteArray wav = Art::sound(QLatin1String(name));
        // A canonical PCM header takes 44 bytes, so a file of at most that size holds no samples.
        ASSERT_GT(wav.size(), 44) << name;
        EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 8) == "WAVEfmt ") << name;
        const quint32 riffSize =
            quint8(wav[4]) | quint8(wav[5]) << 8 | quint8(wav[6]) << 16 | quint32(quint8(wav[7])) << 24;
        EXPECT_EQ(riffSize + 8, quint32(wav.size())) << name;
    }
}

} // namespace
