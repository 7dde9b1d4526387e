#include "PrintQt.h"
#include "PropertyBag.h"
#include "ucFormattedLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

class FormattedLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        label.setFont(QFont(QStringLiteral("Liberation Mono"), 12));
        label.setBackColor(0xFFFFFF);
        label.setForeColor(0x000000);
        label.resize(300, 60);
        label.show();
    }

    int lineHeight() const { return QFontMetrics(label.font()).height(); }

    // Pixels of the kept picture inside the rectangle that match the test.
    template <typename Test>
    int count(const QRect& area, Test test) const
    {
        const QImage& picture = label.renderedPicture();
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                n += test(picture.pixelColor(x, y));
        }
        return n;
    }
    static bool reddish(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
    static bool ink(const QColor& c) { return c.lightness() < 160; }

    ucFormattedLabel label;
};

TEST_F(FormattedLabelTest, CaptionIsStoredTrimmed)
{
    label.setCaption("   <b>x</b>  ");
    EXPECT_EQ(label.Caption(), "<b>x</b>");
}

// A new ForeColor reuses what was drawn before; any other change must not show a stale picture.
// After each change the picture equals that of a label given the same properties at once.
TEST_F(FormattedLabelTest, PictureAfterChangesMatchesAFreshLabel)
{
    struct Case
    {
        const char* name;
        std::function<void(ucFormattedLabel&)> act;
    };
    const Case cases[] = {
        {"fore colour", [](ucFormattedLabel& l) { l.setForeColor(0x808080); }},
        {"fore colour twice",
         [](ucFormattedLabel& l) {
             l.setForeColor(0x00FF00);
             l.setForeColor(0x123456);
         }},
        {"colour then caption",
         [](ucFormattedLabel& l) {
             l.setForeColor(0x00FF00);
             l.setCaption("other <b>text</b>");
         }},
        {"caption of the same length", [](ucFormattedLabel& l) { l.setCaption("MMMM <c=255>WWWW</c>"); }},
        {"back colour", [](ucFormattedLabel& l) { l.setBackColor(0x000080); }},
        {"font", [](ucFormattedLabel& l) { l.setFont(QFont(QStringLiteral("Liberation Mono"), 16)); }},
        {"size", [](ucFormattedLabel& l) { l.resize(200, 40); }},
    };
    for (const Case& c : cases) {
        ucFormattedLabel changed;
        changed.setFont(label.font());
        changed.setBackColor(0xFFFFFF);
        changed.setForeColor(0x000000);
        changed.resize(300, 60);
        changed.setCaption("WWWW <c=255>MMMM</c>");
        changed.show(); // a hidden widget gets no resize events
        c.act(changed);
        ucFormattedLabel fresh;
        fresh.setFont(changed.font());
        fresh.resize(changed.size());
        fresh.setBackColor(changed.BackColor());
        fresh.setForeColor(changed.ForeColor());
        fresh.setCaption(changed.Caption());
        fresh.show();
        EXPECT_TRUE(changed.renderedPicture() == fresh.renderedPicture()) << "after: " << c.name;
    }
}

TEST_F(FormattedLabelTest, ColourTagColoursItsWordOnly)
{
    const int wordWidth = QFontMetrics(label.font()).horizontalAdvance("MMMM");
    label.setCaption("<c=255>MMMM</c> MMMM");
    const QRect first(0, 0, wordWidth, lineHeight());
    const QRect second(wordWidth + 2, 0, wordWidth, lineHeight());
    EXPECT_GT(count(first, reddish), 20);
    EXPECT_EQ(count(second, reddish), 0);
    EXPECT_GT(count(second, ink), 20);

    // Text in the default colour follows ForeColor; the tagged word keeps its colour.
    label.setForeColor(0x00FF00);
    EXPECT_GT(count(first, reddish), 20);
    EXPECT_GT(count(second, [](const QColor& c) { return c.green() > 200 && c.red() < 80; }), 20);
    EXPECT_EQ(label.lastSegments()[1].Color, 0x00FF00u);
}

TEST_F(FormattedLabelTest, LineBreakStartsASecondLine)
{
    const QRect secondLine(0, lineHeight(), 300, lineHeight());
    label.setCaption("MMMM MMMM");
    EXPECT_EQ(count(secondLine, ink), 0);
    label.setCaption("MMMM<br>MMMM");
    EXPECT_GT(count(secondLine, ink), 20);
    EXPECT_GT(count(QRect(0, 0, 300, lineHeight()), ink), 20);
}

TEST_F(FormattedLabelTest, UnrecognisedMarkUpShowsAsText)
{
    label.setCaption("a <x> b");
    EXPECT_EQ(label.lastSegments().size(), 1);
    EXPECT_EQ(label.lastSegments()[0].Text, "a <x> b");
}

TEST_F(FormattedLabelTest, AutosizeSetsTheHeightOfTheLines)
{
    label.setAutosize(true);
    const struct
    {
        QString caption;
        int lines;
    } cases[] = {
        {"one line", 1},
        {"a<br>b<br>c", 3},
        {"a<br><br>c", 3},
        {"x<br>", 1},
    };
    for (const auto& c : cases) {
        label.setCaption(c.caption);
        EXPECT_EQ(label.height(), c.lines * lineHeight()) << c.caption.toStdString();
        EXPECT_EQ(label.Height(), 15 * c.lines * lineHeight());
        EXPECT_EQ(label.renderedPicture().height(), label.height()) << "the picture covers the new height";
    }
}

TEST_F(FormattedLabelTest, AutosizeWithWordWrapCountsWrappedLines)
{
    label.resize(QFontMetrics(label.font()).horizontalAdvance("word word") + 2, 60);
    label.setWordWrap(true);
    label.setAutosize(true);
    label.setCaption("word word word word word");
    EXPECT_EQ(label.height(), 3 * lineHeight());
    EXPECT_EQ(label.lastSegments().size(), 3);
}

TEST_F(FormattedLabelTest, MinimumSizeHoldsOverResizeAndAutosize)
{
    label.resize(6, 4); // 90 by 60 twips
    EXPECT_EQ(label.Width(), 150);
    EXPECT_EQ(label.Height(), 150);

    QFont tiny = label.font();
    tiny.setPixelSize(5);
    label.setFont(tiny);
    label.resize(100, 40);
    ASSERT_LT(lineHeight(), 10);
    label.setCaption("small");
    label.setAutosize(true);
    EXPECT_EQ(label.Height(), ucFormattedLabel::MinimumTwips) << "the larger of the two wins";
    label.setCaption("a<br>b<br>c");
    EXPECT_EQ(label.height(), qMax(10, 3 * lineHeight()));
}

TEST_F(FormattedLabelTest, SavedPropertiesWithKeysAndDefaults)
{
    ucFormattedLabel loaded;
    loaded.setObjectName("txt");
    loaded.ReadProperties(PropertyBag());
    EXPECT_EQ(loaded.ForeColor(), 0x80000008u);
    EXPECT_EQ(loaded.BackColor(), 0x8000000Fu);
    EXPECT_EQ(loaded.MousePointer(), 0);
    EXPECT_EQ(loaded.Caption(), "txt") << "the display name";
    EXPECT_FALSE(loaded.Autosize());
    EXPECT_FALSE(loaded.WordWrap());

    loaded.ReadProperties(
        PropertyBag(QVariantMap{{"caption", "  as stored  "}, {"WordWrap", true}, {"FORECOLOR", 255}}));
    EXPECT_EQ(loaded.Caption(), "  as stored  ");
    EXPECT_TRUE(loaded.WordWrap());
    EXPECT_EQ(loaded.ForeColor(), 255u);

    PropertyBag saved;
    loaded.WriteProperties(saved);
    EXPECT_EQ(saved.ReadProperty("Caption"), QVariant("  as stored  "));
    EXPECT_EQ(saved.ReadProperty("ForeColor"), QVariant(255u));
    EXPECT_FALSE(saved.contains("BackColor"));
    EXPECT_FALSE(saved.contains("Autosize"));
}

TEST_F(FormattedLabelTest, NewControlTakesItsContainersFontWithoutRendering)
{
    QWidget container;
    container.setFont(QFont(QStringLiteral("Liberation Serif"), 15));
    auto* created = new ucFormattedLabel(&container);
    created->setObjectName("txt");
    QSignalSpy changed(created, &ucFormattedLabel::PropertyChanged);
    created->InitProperties();
    EXPECT_EQ(created->font(), container.font());
    EXPECT_EQ(created->Caption(), "txt");
    EXPECT_EQ(changed.count(), 0) << "defaults are no changes";
    EXPECT_TRUE(created->renderedPicture().isNull()) << "nothing is drawn before the first resize";
}

TEST_F(FormattedLabelTest, DoubleClickIsReported)
{
    QSignalSpy doubleClicks(&label, &ucFormattedLabel::DoubleClick);
    QSignalSpy clicks(&label, &ucFormattedLabel::Click);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(5, 5), label.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&label, &event);
    }
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(clicks.count(), 1) << "the first press and release of the pair";
}

} // namespace
