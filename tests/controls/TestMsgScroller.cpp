#include "MsgScroller.h"
#include "PrintQt.h"
#include "PropertyBag.h"
#include "WinColor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class MsgScrollerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        line.setFont(QFont(QStringLiteral("Liberation Mono"), 10));
        line.resize(302, 22); // a client area of 300 by 20 inside the border
        // A hidden widget gets its resize events only when shown.
        line.show();
    }

    QStringList texts() const
    {
        QStringList out;
        for (int i = 1; i <= line.ListCount(); ++i)
            out << line.List(i);
        return out;
    }

    int textWidth(const QString& text) const { return QFontMetrics(line.font()).horizontalAdvance(text); }

    // Client coordinates, as the control reports them.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local = at + QPointF(1, 1);
        QMouseEvent event(type, local, line.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&line, &event);
    }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, at, button, button);
    }
    void move(QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        send(QEvent::MouseMove, at, Qt::NoButton, buttons);
    }
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void tick() { QMetaObject::invokeMethod(&line, "tmrScroll_Timer"); }
    int rowMiddle() const { return (line.lastFrame().RowTop + line.lastFrame().RowBottom) / 2; }

    MsgScroller line;
};

TEST_F(MsgScrollerTest, AddItemRules)
{
    struct Case
    {
        const char* name;
        std::function<void(MsgScroller&)> act;
        QStringList expected;
    };
    const Case cases[] = {
        {"appends", [](MsgScroller& l) { l.AddItem("C", "c"); }, {"A", "B", "C"}},
        {"index 0 appends", [](MsgScroller& l) { l.AddItem("C", "c", 0); }, {"A", "B", "C"}},
        {"negative index appends", [](MsgScroller& l) { l.AddItem("C", "c", -4); }, {"A", "B", "C"}},
        {"index 1 inserts at the front", [](MsgScroller& l) { l.AddItem("C", "c", 1); }, {"C", "A", "B"}},
        {"index 2 inserts before item 2", [](MsgScroller& l) { l.AddItem("C", "c", 2); }, {"A", "C", "B"}},
        {"index past the end adds nothing", [](MsgScroller& l) { l.AddItem("C", "c", 3); }, {"A", "B"}},
        {"blank text adds nothing", [](MsgScroller& l) { l.AddItem("   ", "c"); }, {"A", "B"}},
        {"empty text adds nothing", [](MsgScroller& l) { l.AddItem("", "c"); }, {"A", "B"}},
        {"key in use in another case", [](MsgScroller& l) { l.AddItem("C", "KEY-A"); }, {"A", "B"}},
        {"no key twice", [](MsgScroller& l) { l.AddItem("C"), l.AddItem("D"); }, {"A", "B", "C", "D"}},
        {"key of spaces is no key",
         [](MsgScroller& l) { l.AddItem("C", "  "), l.AddItem("D", "  "); },
         {"A", "B", "C", "D"}},
        {"text keeps its spaces", [](MsgScroller& l) { l.AddItem(" C "); }, {"A", "B", " C "}},
    };
    for (const Case& c : cases) {
        line.Clear();
        line.AddItem("A", "key-a");
        line.AddItem("B", "key-b");
        c.act(line);
        EXPECT_EQ(texts(), c.expected) << c.name;
    }
    line.Clear();
    line.AddItem("C", "  ");
    EXPECT_EQ(line.ItemData(1), QVariant(QStringLiteral("  "))) << "item data holds the key as passed";
    EXPECT_FALSE(line.FindKey("  "));
    line.AddItem("D");
    EXPECT_EQ(line.ItemData(2), QVariant(QString())) << "an item without key holds an empty text";
}

TEST_F(MsgScrollerTest, IndexSelectsByPositionOrKey)
{
    line.AddItem("First", "G1");
    line.AddItem("Second", "M2");
    struct Case
    {
        const char* name;
        QVariant index;
        QString expected; // the item's text, or empty for none
    };
    const Case cases[] = {
        {"int", QVariant(2), "Second"},
        {"short", QVariant::fromValue<short>(1), "First"},
        {"long long", QVariant::fromValue<qlonglong>(2), "Second"},
        {"key", QVariant(QStringLiteral("M2")), "Second"},
        {"key in another case", QVariant(QStringLiteral("g1")), "First"},
        {"position 0", QVariant(0), ""},
        {"past the end", QVariant(3), ""},
        {"unknown key", QVariant(QStringLiteral("P9")), ""},
        {"fraction", QVariant(2.5), ""},
        {"whole double", QVariant(2.0), ""},
        {"bool", QVariant(true), ""},
        {"nothing", QVariant(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line.List(c.index), c.expected) << c.name;
        line.setItemData(c.index, QStringLiteral("changed"));
        line.setItemColor(c.index, 0xFF);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(line.ItemData(c.index), QVariant()) << c.name;
            EXPECT_EQ(line.ItemColor(c.index), 0u) << c.name;
        } else {
            EXPECT_EQ(line.ItemData(c.index), QVariant(QStringLiteral("changed"))) << c.name;
            EXPECT_EQ(line.ItemColor(c.index), 0xFFu) << c.name;
        }
        line.setItemData(1, "G1");
        line.setItemData(2, "M2");
        line.setItemColor(1, cMessageData::LineColour);
        line.setItemColor(2, cMessageData::LineColour);
    }
    EXPECT_EQ(line.item(1)->ItemData, QVariant("G1"));
    EXPECT_EQ(line.item(1)->Colour, cMessageData::LineColour);
}

TEST_F(MsgScrollerTest, FindUpperCasesOnlyItsArgument)
{
    line.AddItem("ABC", "G1");
    line.AddItem("abc", "g2");
    EXPECT_EQ(line.FindItem("abc"), 1);
    EXPECT_EQ(line.FindItem("ABC"), 1);
    EXPECT_EQ(line.FindItem("xyz"), 0);
    EXPECT_EQ(line.FindPosition("g1"), 1);
    EXPECT_EQ(line.FindPosition("g2"), 0) << "item data in small letters never matches";
    EXPECT_TRUE(line.FindKey("G2"));
    EXPECT_FALSE(line.FindKey("G3"));
}

TEST_F(MsgScrollerTest, RemoveAndClear)
{
    for (const char* key : {"a", "b", "c"})
        line.AddItem(QString::fromLatin1(key).toUpper(), key);
    line.RemoveItem(QStringLiteral("B"));
    EXPECT_EQ(texts(), QStringList({"A", "C"}));
    line.RemoveItem(2);
    EXPECT_EQ(texts(), QStringList({"A"}));
    line.RemoveItem(5);
    line.RemoveItem(QStringLiteral("zz"));
    line.RemoveItem(1.0);
    EXPECT_EQ(texts(), QStringList({"A"}));
    line.setScroll(true);
    EXPECT_TRUE(line.ScrollTimerRuns());
    line.Clear();
    EXPECT_EQ(line.ListCount(), 0);
    EXPECT_FALSE(line.ScrollTimerRuns());
    EXPECT_EQ(line.Offset(), 0);
    EXPECT_EQ(line.HitTest(5, rowMiddle()), -1);
}

// Items are measured one at a time as they come and go: after any mix of changes the spans are
// those of a line built afresh from the same items, and keys still find their items.
TEST_F(MsgScrollerTest, ChangedItemsMeasureAsAFreshLine)
{
    struct Case
    {
        const char* name;
        std::function<void(MsgScroller&)> act;
    };
    const Case cases[] = {
        {"appends", [](MsgScroller&) {}},
        {"insert at the front", [](MsgScroller& l) { l.AddItem("front", "f", 1); }},
        {"insert in the middle", [](MsgScroller& l) { l.AddItem("middle item", "m", 2); }},
        {"remove the first", [](MsgScroller& l) { l.RemoveItem(1); }},
        {"remove the last", [](MsgScroller& l) { l.RemoveItem(QStringLiteral("K3")); }},
        {"remove the middle then append",
         [](MsgScroller& l) {
             l.RemoveItem(2);
             l.AddItem("after", "z");
         }},
        {"new text", [](MsgScroller& l) { l.setList(2, "a much longer text"); }},
        {"new font, then an add",
         [](MsgScroller& l) {
             l.setFont(QFont(QStringLiteral("Liberation Mono"), 14));
             l.AddItem("after", "z");
         }},
        {"new separator, then an add",
         [](MsgScroller& l) {
             l.setSeperator("||");
             l.AddItem("after", "z");
         }},
    };
    for (const Case& c : cases) {
        MsgScroller changed;
        changed.setFont(line.font());
        changed.AddItem("one", "k1");
        changed.AddItem("two two", "k2");
        changed.AddItem("three", "k3");
        c.act(changed);
        MsgScroller fresh;
        fresh.setFont(changed.font());
        fresh.setSeperator(changed.Seperator());
        for (int i = 1; i <= changed.ListCount(); ++i)
            fresh.AddItem(changed.List(i));
        ASSERT_EQ(fresh.ListCount(), changed.ListCount()) << c.name;
        EXPECT_EQ(changed.TotalWidth(), fresh.TotalWidth()) << c.name;
        for (int i = 1; i <= changed.ListCount(); ++i) {
            EXPECT_EQ(changed.item(i)->Width, fresh.item(i)->Width) << c.name << " item " << i;
            EXPECT_EQ(changed.item(i)->Left, fresh.item(i)->Left) << c.name << " item " << i;
            EXPECT_EQ(changed.item(i)->Right, fresh.item(i)->Right) << c.name << " item " << i;
            // Each item's key, in another case, finds that very item.
            const QString key = changed.ItemData(i).toString().toUpper();
            EXPECT_EQ(changed.List(key), changed.List(i)) << c.name << " key " << key.toStdString();
            EXPECT_TRUE(changed.FindKey(key)) << c.name;
        }
    }
}

TEST_F(MsgScrollerTest, KeysDifferingOnlyInCaseAreOneKey)
{
    const struct
    {
        QString first;
        QString second;
        bool same;
    } cases[] = {
        {"abc", "ABC", true},  {"été", "ÉTÉ", true},
        {"σ", "Σ", true},      {QString::fromUcs4(U"𐐨"), QString::fromUcs4(U"𐐀"), true}, // outside the BMP
        {"abc", "abd", false}, {"a b", "ab", false},
    };
    for (const auto& c : cases) {
        MsgScroller l;
        l.AddItem("first", c.first);
        l.AddItem("second", c.second);
        EXPECT_EQ(l.ListCount(), c.same ? 1 : 2) << c.second.toStdString();
        EXPECT_TRUE(l.FindKey(c.second)) << c.second.toStdString();
        l.RemoveItem(c.first);
        EXPECT_EQ(l.FindKey(c.second), !c.same) << c.second.toStdString();
    }
}

TEST_F(MsgScrollerTest, SeparatorForms)
{
    const struct
    {
        QString seperator;
        QString drawn;
    } cases[] = {
        {"", " "}, {"   ", "   "}, {"\u00B7", " \u00B7 "}, {"|", " | "}, {" x", "  x "},
    };
    EXPECT_EQ(line.SeparatorText(), QStringLiteral(" \u00B7 ")) << "the default";
    for (const auto& c : cases) {
        line.setSeperator(c.seperator);
        EXPECT_EQ(line.SeparatorText(), c.drawn);
        EXPECT_EQ(line.SeparatorWidth(), textWidth(c.drawn));
    }
}

TEST_F(MsgScrollerTest, MeasuresItemsAndTheirSpans)
{
    line.setSeperator("|");
    line.AddItem("one");
    line.AddItem("three");
    const int sep = textWidth(" | ");
    EXPECT_EQ(line.item(1)->Width, textWidth("one"));
    EXPECT_EQ(line.item(1)->Right, textWidth("one") + sep);
    EXPECT_EQ(line.item(2)->Left, textWidth("one") + sep);
    EXPECT_EQ(line.item(2)->Right, line.TotalWidth()) << "no separator after the last item";
    line.setList(1, "eleven");
    EXPECT_EQ(line.TotalWidth(), textWidth("eleven") + sep + textWidth("three"));
}

TEST_F(MsgScrollerTest, ScrollSpeedBelowOneIsIgnored)
{
    line.setScrollSpeed(5);
    line.setScrollSpeed(0);
    line.setScrollSpeed(-5);
    EXPECT_EQ(line.ScrollSpeed(), 5);
}

TEST_F(MsgScrollerTest, AutoScrollOnlyWhenWiderThanTheLine)
{
    line.AddItem("a few words");
    line.AddItem("and a few more");
    line.setAutoScroll(true);
    const struct
    {
        int clientWidth;
        bool scrolls;
    } cases[] = {
        {line.TotalWidth() + 1, false},
        {line.TotalWidth(), false}, // exactly as wide as the line
        {line.TotalWidth() - 1, true},
        {line.TotalWidth() + 40, false},
    };
    for (const auto& c : cases) {
        line.resize(c.clientWidth + 2, 22);
        EXPECT_EQ(line.Scrolling(), c.scrolls) << c.clientWidth;
        EXPECT_EQ(line.ScrollTimerRuns(), c.scrolls) << c.clientWidth;
        if (!c.scrolls) {
            EXPECT_EQ(line.Offset(), 0);
        }
    }
    line.setAutoScroll(false);
    EXPECT_FALSE(line.Scrolling());
    line.setScroll(true);
    EXPECT_TRUE(line.Scrolling()) << "Scroll scrolls whatever the width";
}

TEST_F(MsgScrollerTest, TicksMoveTheLineAndWrapAfterACycle)
{
    line.AddItem("A");
    line.AddItem("B");
    line.AddItem("C");
    line.setScrollSpeed(3);
    line.setScroll(true);
    const int cycle = line.TotalWidth() + line.SeparatorWidth();
    tick();
    EXPECT_EQ(line.Offset(), 3);
    int ticks = 1;
    while (line.Offset() + 3 <= cycle) {
        tick();
        ++ticks;
    }
    tick();
    EXPECT_EQ(line.Offset(), (ticks + 1) * 3 - cycle) << "back in range after one cycle";
}

TEST_F(MsgScrollerTest, StartingARunningTimerDoesNotRestartIt)
{
    line.setScrollInterval(2000);
    line.AddItem("A");
    line.setScroll(true);
    QTimer* timer = line.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    QTest::qWait(300);
    line.AddItem("B");
    line.setScroll(true);
    line.Refresh();
    EXPECT_LT(timer->remainingTime(), 1900);
}

TEST_F(MsgScrollerTest, ToggleScrollPausesAndListChangesResume)
{
    const struct
    {
        const char* name;
        std::function<void(MsgScroller&)> act;
    } resumes[] = {
        {"AddItem", [](MsgScroller& l) { l.AddItem("D"); }},
        {"RemoveItem", [](MsgScroller& l) { l.RemoveItem(1); }},
        {"Refresh", [](MsgScroller& l) { l.Refresh(); }},
    };
    for (const auto& c : resumes) {
        line.Clear();
        line.AddItem("A");
        line.AddItem("B");
        line.setScroll(true);
        line.ToggleScroll();
        EXPECT_TRUE(line.Scrolling()) << c.name;
        EXPECT_FALSE(line.ScrollTimerRuns()) << c.name;
        c.act(line);
        EXPECT_TRUE(line.ScrollTimerRuns()) << c.name;
    }
    line.ToggleScroll();
    line.ToggleScroll();
    EXPECT_TRUE(line.ScrollTimerRuns());

    line.setScroll(false);
    line.ToggleScroll();
    EXPECT_FALSE(line.ScrollTimerRuns()) << "a still line does not start";
}

TEST_F(MsgScrollerTest, PanningByDrag)
{
    line.setScrollInterval(10000);
    for (const char* text : {"alpha", "beta", "gamma"})
        line.AddItem(text);
    line.setScroll(true);
    for (int i = 0; i < 5; ++i)
        tick();
    const int start = line.Offset();
    ASSERT_EQ(start, 15) << "an odd start shows the rounding of the whole offset";
    const int cycle = line.TotalWidth() + line.SeparatorWidth();
    const int y = rowMiddle();

    press({50, double(y)});
    EXPECT_TRUE(line.Panning());
    EXPECT_FALSE(line.ScrollTimerRuns());
    line.ToggleScroll();
    EXPECT_FALSE(line.ScrollTimerRuns()) << "no pause or resume during a pan";
    move({40, double(y)});
    EXPECT_EQ(line.Offset(), start + 10) << "dragging left moves the text left";
    move({70.5, double(y)});
    EXPECT_EQ(line.Offset(), cycle - 6) << "dragging right: -5.5 rounds half to even, then wraps";
    move({49.5, double(y)});
    EXPECT_EQ(line.Offset(), 16) << "15.5 rounds half to even";
    release({49.5, double(y)});
    EXPECT_FALSE(line.Panning());
    EXPECT_TRUE(line.ScrollTimerRuns()) << "the line runs again as before the pan";

    line.ToggleScroll();
    press({50, double(y)});
    release({50, double(y)});
    EXPECT_FALSE(line.ScrollTimerRuns()) << "a paused line stays paused";
}

TEST_F(MsgScrollerTest, WhichPressesPan)
{
    const struct
    {
        const char* name;
        bool allowPan;
        bool scroll;
        Qt::MouseButton button;
        bool pans;
    } cases[] = {
        {"left on a scrolling line", true, true, Qt::LeftButton, true},
        {"panning not allowed", false, true, Qt::LeftButton, false},
        {"still line", true, false, Qt::LeftButton, false},
        {"right button", true, true, Qt::RightButton, false},
        {"middle button", true, true, Qt::MiddleButton, false},
    };
    line.AddItem("item");
    for (const auto& c : cases) {
        line.setAllowPan(c.allowPan);
        line.setScroll(c.scroll);
        QList<short> downs;
        const auto connection = QObject::connect(&line, &MsgScroller::MouseDown,
                                                 [&](short button, short, float, float) { downs << button; });
        press({5, 5}, c.button);
        EXPECT_EQ(line.Panning(), c.pans) << c.name;
        release({5, 5}, c.button);
        QObject::disconnect(connection);
        EXPECT_EQ(downs.size(), 1) << c.name << ": MouseDown is raised either way";
    }
}

TEST_F(MsgScrollerTest, DoubleClickOnAnItemRaisesHotSpotClickFirst)
{
    line.AddItem("first", "G1");
    line.AddItem("second", "G2");
    QStringList events;
    QObject::connect(&line, &MsgScroller::HotSpotClick,
                     [&](int msg) { events << QStringLiteral("HotSpotClick %1").arg(msg); });
    QObject::connect(&line, &MsgScroller::DblClick, [&] { events << "DblClick"; });
    QObject::connect(&line, &MsgScroller::Click, [&] { events << "Click"; });
    QObject::connect(&line, &MsgScroller::MouseDown, [&](short, short, float, float) { events << "MouseDown"; });
    QObject::connect(&line, &MsgScroller::MouseUp, [&](short, short, float, float) { events << "MouseUp"; });
    QObject::connect(&line, &MsgScroller::HotSpotMove,
                     [&](int msg) { events << QStringLiteral("HotSpotMove %1").arg(msg); });

    const double y = rowMiddle();
    const MarqueeLayout::ItemHotSpot second = line.lastFrame().HotSpots[1];
    const double onSecond = (second.Left + second.Right) / 2.0;
    const double onSeparator = line.lastFrame().HotSpots[0].Right + 2;
    const struct
    {
        double x;
        QStringList expected;
    } cases[] = {
        {onSecond, {"MouseDown", "MouseUp", "Click", "HotSpotClick 2", "DblClick", "MouseUp"}},
        {onSeparator, {"MouseDown", "MouseUp", "Click", "DblClick", "MouseUp"}},
    };
    for (const auto& c : cases) {
        events.clear();
        press({c.x, y});
        release({c.x, y});
        send(QEvent::MouseButtonDblClick, {c.x, y}, Qt::LeftButton, Qt::LeftButton);
        release({c.x, y});
        EXPECT_EQ(events, c.expected) << c.x;
    }
    events.clear();
    move({onSecond, y}, Qt::NoButton);
    move({onSecond, 0}, Qt::NoButton);
    EXPECT_EQ(events, QStringList({"HotSpotMove 2", "HotSpotMove -1"})) << "outside the text row nothing is hot";
    EXPECT_EQ(line.ItemData(2), QVariant("G2"));
}

TEST_F(MsgScrollerTest, EnabledIsOnlyAStoredFlag)
{
    EXPECT_FALSE(line.Enabled());
    EXPECT_TRUE(line.isEnabled());
    line.setEnabled(true);
    line.setEnabled(false);
    EXPECT_TRUE(line.isEnabled()) << "the widget still takes the mouse";
    int downs = 0;
    QObject::connect(&line, &MsgScroller::MouseDown, [&](short, short, float, float) { ++downs; });
    press({3, 3});
    EXPECT_EQ(downs, 1);
}

TEST_F(MsgScrollerTest, SavedPropertiesWithKeysAndDefaults)
{
    MsgScroller loaded;
    loaded.ReadProperties(PropertyBag());
    EXPECT_EQ(loaded.BorderStyle(), 1);
    EXPECT_EQ(loaded.BackColor(), 0x8000000Fu);
    EXPECT_EQ(loaded.ForeColor(), 0x80000012u);
    EXPECT_EQ(loaded.ScrollInterval(), 120);
    EXPECT_EQ(loaded.ScrollSpeed(), 3);
    EXPECT_EQ(loaded.Seperator(), QStringLiteral("\u00B7"));
    EXPECT_FALSE(loaded.Enabled());
    EXPECT_FALSE(loaded.AutoScroll());
    EXPECT_TRUE(loaded.AllowPan());

    PropertyBag defaults;
    loaded.WriteProperties(defaults);
    EXPECT_TRUE(defaults.values().isEmpty()) << "defaults are not stored";

    const PropertyBag bag(QVariantMap{{"border", 0},
                                      {"BACKCOLOR", qint64(-2147483633)}, // &H8000000F read as a signed value
                                      {"ForeColor", 255},
                                      {"ScrollInterval", 75},
                                      {"ScrollSpeed", -2},
                                      {"Seperator", "|"},
                                      {"Enabled", true},
                                      {"AutoScroll", true},
                                      {"Pan", false}});
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.BorderStyle(), 0);
    EXPECT_EQ(loaded.BackColor(), 0x8000000Fu);
    EXPECT_EQ(loaded.ForeColor(), 255u);
    EXPECT_EQ(loaded.ScrollInterval(), 75);
    EXPECT_EQ(loaded.ScrollSpeed(), -2) << "taken as stored";
    EXPECT_EQ(loaded.Seperator(), "|");
    EXPECT_TRUE(loaded.Enabled());
    EXPECT_TRUE(loaded.AutoScroll());
    EXPECT_FALSE(loaded.AllowPan());
    EXPECT_EQ(loaded.SeparatorText(), QStringLiteral(" \u00B7 ")) << "loading does not measure";

    PropertyBag saved;
    loaded.WriteProperties(saved);
    EXPECT_EQ(saved.ReadProperty("Pan"), QVariant(false));
    EXPECT_EQ(saved.ReadProperty("Seperator"), QVariant("|"));
    EXPECT_EQ(saved.ReadProperty("ScrollSpeed"), QVariant(-2));
    EXPECT_FALSE(saved.contains("Scroll")) << "Scroll is not saved";
}

TEST_F(MsgScrollerTest, PropertiesByName)
{
    EXPECT_TRUE(line.setProperty("ScrollSpeed", 4));
    EXPECT_TRUE(line.setProperty("Scroll", true));
    EXPECT_EQ(line.ScrollSpeed(), 4);
    EXPECT_TRUE(line.Scroll());
    EXPECT_TRUE(QMetaObject::invokeMethod(&line, "AddItem", Q_ARG(QString, "text"), Q_ARG(QString, "M1")));
    EXPECT_TRUE(line.FindKey("m1"));
}

TEST_F(MsgScrollerTest, ItemColoursReachThePicture)
{
    line.setBackColor(0xFFFFFF);
    line.setForeColor(0x000000);
    line.AddItem("MMMM");
    line.AddItem("WWWW");
    line.setItemColor(2, 0x0000FF); // red
    line.Refresh();
    const QImage picture = line.grab().toImage();
    const MarqueeLayout::ItemHotSpot red = line.lastFrame().HotSpots[1];
    const MarqueeLayout::ItemHotSpot black = line.lastFrame().HotSpots[0];
    auto countReddish = [&](const MarqueeLayout::ItemHotSpot& spot) {
        int count = 0;
        for (int x = spot.Left; x < spot.Right; ++x) {
            for (int y = 0; y < line.lastFrame().size.height(); ++y) {
                const QColor c = picture.pixelColor(x + 1, y + 1);
                count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        }
        return count;
    };
    EXPECT_GT(countReddish(red), 10);
    EXPECT_EQ(countReddish(black), 0);
    EXPECT_EQ(picture.pixelColor(290, 10), QColor(Qt::white)) << "a still line ends in the background";
}

TEST_F(MsgScrollerTest, MarkUpInItemsIsDrawnAsText)
{
    line.setBackColor(0xFFFFFF);
    line.setForeColor(0x000000);
    line.AddItem("<b>MM</b>");
    line.Refresh();
    const QImage picture = line.grab().toImage();
    const MarqueeLayout::ItemHotSpot spot = line.lastFrame().HotSpots[0];
    int ink = 0;
    // The closing tag's letters fill the item's last third.
    for (int x = spot.Right - (spot.Right - spot.Left) / 3; x < spot.Right; ++x) {
        for (int y = 0; y < line.lastFrame().size.height(); ++y)
            ink += picture.pixelColor(x + 1, y + 1).lightness() < 128;
    }
    EXPECT_GT(ink, 10);
}

TEST_F(MsgScrollerTest, ShownPictureMatchesAFullPaintAfterTicks)
{
    line.setScrollInterval(10000);
    line.setScrollSpeed(7);
    line.setBackColor(0x202020);
    line.setForeColor(0xE0E0E0);
    for (const char* text : {"first item", "second", "third item here"})
        line.AddItem(text);
    line.setItemColor(2, 0x00FFFF);
    line.setScroll(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    const auto shown = [&] {
        return line.screen()->grabWindow(line.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto painted = [&] { return line.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    for (int i = 0; i < 60; ++i) {
        tick();
        if (i == 20)
            line.setItemColor(1, 0x0000FF); // must not leave an item in two colours
        if (i == 40)
            line.setBackColor(0x400000);
        QCoreApplication::processEvents();
        if (i % 10 == 5 || i == 21 || i == 41) {
            ASSERT_EQ(shown(), painted()) << "after tick " << i;
        }
    }
}

} // namespace

namespace {

// Lines of one window, as the ticker and board windows hold them.
class SharedTickTest : public ::testing::Test
{
protected:
    MsgScroller* addLine(short interval, short speed, QWidget* parent = nullptr)
    {
        auto* l = new MsgScroller(parent ? parent : &window);
        l->setFont(QFont(QStringLiteral("Liberation Mono"), 10));
        l->setGeometry(0, 24 * int(window.findChildren<MsgScroller*>().size() - 1), 202, 22);
        l->setScrollInterval(interval);
        l->setScrollSpeed(speed);
        l->setBackColor(0x202020);
        l->setForeColor(0xE0E0E0);
        for (const char* text : {"first item", "second", "third item here"})
            l->AddItem(text);
        return l;
    }
    static QList<ScrollTick*> ticks(const QWidget& w)
    {
        return w.findChildren<ScrollTick*>(Qt::FindDirectChildrenOnly);
    }
    static ScrollTick* tickOf(const QWidget& w, const MsgScroller* l)
    {
        for (ScrollTick* t : ticks(w)) {
            if (t->contains(l))
                return t;
        }
        return nullptr;
    }

    QWidget window;
};

TEST_F(SharedTickTest, LinesWithOneIntervalMoveOnOneTickEachByItsSpeed)
{
    MsgScroller* a = addLine(75, 3);
    MsgScroller* b = addLine(75, 5);
    MsgScroller* c = addLine(40, 2);
    MsgScroller* still = addLine(75, 3);
    for (MsgScroller* l : {a, b, c})
        l->setScroll(true);
    ScrollTick* shared = tickOf(window, a);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(tickOf(window, b), shared);
    EXPECT_EQ(shared->lineCount(), 2) << "the still line is on no tick";
    EXPECT_EQ(tickOf(window, still), nullptr);
    ASSERT_NE(tickOf(window, c), nullptr);
    EXPECT_NE(tickOf(window, c), shared);
    EXPECT_TRUE(shared->timer().isActive());

    shared->tick();
    shared->tick();
    EXPECT_EQ(a->Offset(), 6);
    EXPECT_EQ(b->Offset(), 10);
    EXPECT_EQ(c->Offset(), 0) << "another interval, another tick";
    EXPECT_EQ(still->Offset(), 0);

    // A line changing its interval moves to that interval's tick.
    b->setScrollInterval(40);
    EXPECT_EQ(tickOf(window, b), tickOf(window, c));
    EXPECT_FALSE(shared->contains(b));
}

TEST_F(SharedTickTest, ALineThatDoesNotMoveHasNoRunningTimer)
{
    const struct
    {
        const char* name;
        std::function<void(MsgScroller&)> stop;
    } cases[] = {
        {"paused", [](MsgScroller& l) { l.ToggleScroll(); }},
        {"Scroll off", [](MsgScroller& l) { l.setScroll(false); }},
        {"emptied", [](MsgScroller& l) { l.Clear(); }},
        {"interval 0", [](MsgScroller& l) { l.setScrollInterval(0); }},
        {"destroyed", [](MsgScroller& l) { delete &l; }},
    };
    for (const auto& c : cases) {
        MsgScroller* a = addLine(75, 3);
        MsgScroller* b = addLine(75, 3);
        a->setScroll(true);
        b->setScroll(true);
        ScrollTick* tick = tickOf(window, a);
        ASSERT_NE(tick, nullptr) << c.name;
        c.stop(*a);
        EXPECT_EQ(tick->lineCount(), 1) << c.name;
        EXPECT_TRUE(tick->timer().isActive()) << c.name << ": the other line still moves";
        c.stop(*b);
        EXPECT_FALSE(tick->timer().isActive()) << c.name;
        for (ScrollTick* t : ticks(window)) {
            EXPECT_FALSE(t->timer().isActive()) << c.name;
        }
        qDeleteAll(window.findChildren<MsgScroller*>());
    }
}

TEST_F(SharedTickTest, ALineMovedToAnotherWindowGoesOnWithItsTick)
{
    MsgScroller* a = addLine(75, 3);
    a->setScroll(true);
    {
        QWidget other;
        a->setParent(&other);
        ScrollTick* tick = tickOf(other, a);
        ASSERT_NE(tick, nullptr);
        EXPECT_TRUE(tick->timer().isActive());
        EXPECT_EQ(tickOf(window, a), nullptr);
        a->setParent(&window);
    }
    ASSERT_NE(tickOf(window, a), nullptr);
    tickOf(window, a)->tick();
    EXPECT_EQ(a->Offset(), 3);

    // The window goes first: the line finds the tick of its new one.
    auto* first = new QWidget;
    auto* holder = new QWidget(first);
    MsgScroller* b = addLine(75, 3, holder);
    b->setScroll(true);
    ASSERT_NE(tickOf(*first, b), nullptr);
    holder->setParent(&window); // the line itself is told nothing
    delete first;
    QCoreApplication::sendPostedEvents();
    ScrollTick* tick = tickOf(window, b);
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(tick->timer().isActive());
}

TEST_F(SharedTickTest, ShownPictureMatchesAFullPaintWhenOneTickMovesTwoLines)
{
    MsgScroller* a = addLine(10000, 7);
    MsgScroller* b = addLine(10000, 3);
    b->setItemColor(2, 0x00FFFF);
    window.resize(220, 60);
    window.show();
    a->setScroll(true);
    b->setScroll(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ScrollTick* tick = tickOf(window, a);
    ASSERT_NE(tick, nullptr);
    ASSERT_EQ(tickOf(window, b), tick);
    const auto shown = [&](MsgScroller* l) {
        return window.screen()
            ->grabWindow(window.winId(), l->x(), l->y(), l->width(), l->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto painted = [](MsgScroller* l) { return l->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    for (int i = 0; i < 40; ++i) {
        tick->tick();
        if (i == 20)
            b->setItemColor(1, 0x0000FF);
        QCoreApplication::processEvents();
        if (i % 10 == 5 || i == 21) {
            ASSERT_EQ(shown(a), painted(a)) << "first line after tick " << i;
            ASSERT_EQ(shown(b), painted(b)) << "second line after tick " << i;
        }
    }
    EXPECT_EQ(a->Offset(), MarqueeLayout::wrapOffset(40 * 7, a->TotalWidth() + a->SeparatorWidth()));
}

} // namespace
