/*
 * Checks on the xcb platform that two MsgScroller lines sharing one ScrollTick show on screen
 * exactly what a grab of each line paints. The fixture fills each line with twelve coloured items
 * and finds the ScrollTick child that reports two lines. Scrolling happens only when the test
 * calls tick() and then settle(). expectShown compares screenArea for each line's rectangle
 * against grab(). The tests cover single ticks, property changes, hide and show, and a mouse pan,
 * and check that the lines get WA_PaintOnScreen while the small sibling gets no native window.
 */
#include "MsgScroller.h"
#include "ScreenArea.h"
#include "ScrollTick.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Two scrolling lines of one window on an X server, as the ticker shows them: whatever way the
// pixels reach the screen, it must show what a full paint of each line draws.
class ServerScrollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        // Set before anything goes native, so lines that paint on screen do not give their
        // siblings native windows; the sibling check at the end of the first test relies on this.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        window.resize(520, 60);
        top = new MsgScroller(&window);
        bottom = new MsgScroller(&window);
        for (MsgScroller* line : {top, bottom}) {
            line->setFont(QFont(QStringLiteral("Liberation Sans"), 10));
            line->setBackColor(0x202020);
            line->setForeColor(0xFFFFFF);
            for (int i = 0; i < 12; ++i) {
                // The second argument is i % 9, so item 4 reads "Team 4 -4.5 (-110)" and item 10
                // reads "Team 10 -1.5 (-110)".
                line->AddItem(QStringLiteral("Team %1 -%2.5 (-110)").arg(i).arg(i % 9), QStringLiteral("G%1").arg(i));
                // Colours are addressed as i + 1 for the i-th item added; i = 0, 3, 6 and 9 get
                // 0x00FFFF and the rest get 0x00FF00.
                line->setItemColor(i + 1, i % 3 ? 0x00FF00 : 0x00FFFF);
            }
            // Only the test moves the lines.
            line->setScrollInterval(30000);
            line->setScrollSpeed(3);
            line->setScroll(true);
        }
        // The two 24-pixel lines sit at y 4 and y 30 with a two-pixel gap; both start at x 10,
        // clear of the 8x8 sibling in the corner.
        top->setGeometry(10, 4, 496, 24);
        bottom->setGeometry(10, 30, 496, 24);
        sibling = new QWidget(&window);
        sibling->setGeometry(0, 0, 8, 8);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
        // The search runs only after the window is shown and settled; if several ticks report two
        // lines, the last one found is kept.
        for (ScrollTick* t : window.findChildren<ScrollTick*>()) {
            if (t->lineCount() == 2)
                tick = t;
        }
        ASSERT_TRUE(tick) << "the lines share a tick";
    }

    // Five rounds of event processing with 10 ms waits, so paints and server round trips finish
    // before a comparison.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }

    // Calls tick() directly count times and settles only once, so the steps in between are never
    // compared.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick->tick();
        settle();
    }

    QImage onScreen(const MsgScroller* line) const { return screenArea(window, line->geometry()); }
    // The grab is converted to RGB32 so both sides of the comparison use one pixel format.
    static QImage painted(MsgScroller* line) { return line->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    void expectShown(const char* when)
    {
        EXPECT_EQ(onScreen(top), painted(top)) << "top line, " << when;
        EXPECT_EQ(onScreen(bottom), painted(bottom)) << "bottom line, " << when;
    }

    QWidget window;
    MsgScroller* top = nullptr;
    MsgScroller* bottom = nullptr;
    QWidget* sibling = nullptr;
    ScrollTick* tick = nullptr;
};

TEST_F(ServerScrollTest, EveryTickShowsTheLines)
{
    for (int i = 0; i < 40; ++i) {
        ticks(1);
        expectShown(qPrintable(QStringLiteral("tick %1").arg(i + 1)));
    }
    EXPECT_TRUE(top->testAttribute(Qt::WA_PaintOnScreen)) << "the server moves the pixels";
    EXPECT_TRUE(bottom->testAttribute(Qt::WA_PaintOnScreen));
    EXPECT_FALSE(sibling->internalWinId()) << "no other widget gets a window of its own";
}

TEST_F(ServerScrollTest, ChangesShowAndTicksGoOnFromThem)
{
    ticks(5);
    ASSERT_TRUE(top->testAttribute(Qt::WA_PaintOnScreen));

    struct Case
    {
        const char* name;
        void (*change)(MsgScroller&);
    };
    const Case cases[] = {
        {"a new item", [](MsgScroller& l) { l.AddItem(QStringLiteral("Late game +3"), QStringLiteral("L"), 1); }},
        {"an item's colour", [](MsgScroller& l) { l.setItemColor(2, 0xFF00FF); }},
        {"a removed item", [](MsgScroller& l) { l.RemoveItem(3); }},
        {"the back colour", [](MsgScroller& l) { l.setBackColor(0x000080); }},
        {"the fore colour", [](MsgScroller& l) { l.setForeColor(0xFFFF00); }},
        {"no border", [](MsgScroller& l) { l.setBorderStyle(0); }},
        {"a new width", [](MsgScroller& l) { l.resize(400, 24); }},
        {"a new height", [](MsgScroller& l) { l.resize(400, 30); }},
        {"a new font", [](MsgScroller& l) { l.setFont(QFont(QStringLiteral("Liberation Serif"), 10)); }},
    };
    for (const Case& c : cases) {
        // Changes pile up from case to case, so for example the new height is applied to lines
        // already 400 wide with the new colours.
        c.change(*top);
        c.change(*bottom);
        top->Refresh();
        bottom->Refresh();
        settle();
        expectShown(c.name);
        // The second comparison, after three ticks, checks that scrolling continues from the
        // changed state rather than from a stale one.
        ticks(3);
        expectShown(c.name);
    }
}

// Ticks while the window is hidden are shown when it comes back; a pan moves the lines too.
TEST_F(ServerScrollTest, ShownAgainAndPanned)
{
    ticks(4);
    window.hide();
    settle();
    ticks(6);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    expectShown("shown again");

    const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The event carries both the local point and its global position and goes straight to top
        // through sendEvent.
        QMouseEvent event(type, at, top->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(top, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(200, 10), Qt::LeftButton, Qt::LeftButton);
    // From the press at 200 the pan moves left by 10 and then 20, back right by 5, and then 65 to
    // the right.
    for (const int x : {190, 170, 175, 240}) {
        send(QEvent::MouseMove, QPoint(x, 10), Qt::NoButton, Qt::LeftButton);
        settle();
        expectShown(qPrintable(QStringLiteral("panned to %1").arg(x)));
    }
    send(QEvent::MouseButtonRelease, QPoint(240, 10), Qt::LeftButton, Qt::NoButton);
    ticks(2);
    expectShown("after the pan");
}

} // namespace
