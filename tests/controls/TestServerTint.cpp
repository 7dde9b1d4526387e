/*
 * Checks on the xcb platform that a ucFormattedLabel, drawn over a plain pixmap with a marked-up
 * caption, shows on screen what its renderedPicture() returns. The checks run as its fore colour
 * steps, as other properties change, after the window is hidden and shown, and when the label is
 * grabbed. Each change is followed by settle(), which pumps events. The screenArea image for the
 * label's rectangle is then compared with the rendered picture made opaque. The tests also check
 * that the label ends with WA_PaintOnScreen while the sibling gets no native window.
 */
#include "ScreenArea.h"
#include "ucFormattedLabel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A label whose colour steps on an X server: what the display shows must be the label's picture,
// whichever way it reaches the screen.
class ServerTintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        window.resize(320, 100);
        label = new ucFormattedLabel(&window);
        label->setFont(QFont(QStringLiteral("Liberation Sans"), 11));
        // The pixmap is 120 wide, half the label's 240, and the same 43 high.
        QPixmap background(120, 43);
        background.fill(QColor(40, 90, 160));
        label->setPicture(background);
        label->setBackColor(0x303030);
        label->setForeColor(0xFFFFFF);
        label->setGeometry(20, 30, 240, 43);
        label->setCaption(QStringLiteral("<b>Lakers</b> at <c=255>Celtics</c> 7:30"));
        sibling = new QWidget(&window);
        sibling->setGeometry(0, 0, 20, 20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }

    QImage onScreen() const { return screenArea(window, label->geometry()); }

    // Converts to RGB32 so a rendered picture is compared in the same format as the screen pixels.
    static QImage opaque(const QImage& picture) { return picture.convertToFormat(QImage::Format_RGB32); }

    QWidget window;
    ucFormattedLabel* label = nullptr;
    QWidget* sibling = nullptr;
};

TEST_F(ServerTintTest, EveryColourStepShowsThePicture)
{
    // The steps include 0x303030, which matches the back colour, and end on pure green.
    const quint32 steps[] = {0xF0F0F0, 0xC0A080, 0x808080, 0x404040, 0x303030, 0x00FF00};
    for (const quint32 colour : steps) {
        label->setForeColor(colour);
        settle();
        EXPECT_EQ(onScreen(), opaque(label->renderedPicture())) << std::hex << colour;
    }
    EXPECT_TRUE(label->testAttribute(Qt::WA_PaintOnScreen)) << "the steps are drawn by the server";
    EXPECT_FALSE(sibling->internalWinId()) << "no other widget gets a window of its own";
}

TEST_F(ServerTintTest, ChangesOtherThanColourShowAfterTheSteps)
{
    // One colour step first, so that the ASSERT stops the test unless the label already paints on
    // screen before the other changes.
    label->setForeColor(0x808080);
    settle();
    ASSERT_TRUE(label->testAttribute(Qt::WA_PaintOnScreen));

    struct Case
    {
        const char* name;
        void (*change)(ucFormattedLabel&);
    };
    const Case cases[] = {
        {"a new caption", [](ucFormattedLabel& l) { l.setCaption(QStringLiteral("Knicks at <b>Nets</b>")); }},
        {"a new size", [](ucFormattedLabel& l) { l.resize(200, 30); }},
        {"a new background", [](ucFormattedLabel& l) { l.setBackColor(0x0000A0); }},
        {"the next step", [](ucFormattedLabel& l) { l.setForeColor(0x20C0C0); }},
    };
    for (const Case& c : cases) {
        c.change(*label);
        settle();
        EXPECT_EQ(onScreen(), opaque(label->renderedPicture())) << c.name;
    }
}

// The window is drawn again when it comes back on screen, and a grab paints the picture itself.
TEST_F(ServerTintTest, ShownAgainAndGrabbed)
{
    label->setForeColor(0x808080);
    settle();
    window.hide();
    settle();
    // The colour changes while the window is hidden, so the comparison after showing it checks the
    // new colour.
    label->setForeColor(0xA0A0A0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    EXPECT_EQ(onScreen(), opaque(label->renderedPicture()));
    EXPECT_EQ(opaque(label->grab().toImage()), opaque(label->renderedPicture()));
}

} // namespace
