/*
 * Exercises uSideBar through its public methods, simulated mouse and key events, and a
 * SideBarRecorder that logs each raised event as a string, so a test can compare the exact event
 * sequence an action produces. The fixture builds one 197 by 367 control per test. Bars are added
 * with AddBar and items with AddItem, and mouse positions are derived from the title band and the
 * item hit bands below it. rec.take() returns the log and empties it, so each later take sees only
 * the events raised since the previous one. Input is delivered through the pressAt, moveTo and
 * sendMouse helpers.
 */
#include "PropertyBag.h"
#include "SideBarSafeUBound.h"
#include "TestSideBarSupport.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class SideBarTest : public ::testing::Test
{
protected:
    // Every test gets the same size, so the hit-band coordinates used below (x from 4 to 187,
    // first title band at y 14 to 35) hold in each test.
    SideBarTest() { control.resize(197, 367); }
    // Flushes deleteLater requests before the fixture is destroyed, so anything queued for
    // deferred deletion during the test goes before the next test starts.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Height of a one-line text row in the font the last paint left.
    int rowHeight() const { return qRound(control.TextHeight("A")); }
    // Top of the hit band of a bar's first row (three pixels above the painted row).
    int hitTop(int bar) const { return control.BarPositionY(bar) + 43; }

    // The control under test; each TEST_F gets a fresh one, so bars, items and selections never
    // carry over between tests.
    uSideBar control;
};

// Builds an expected event log from UTF-8 literals so that each expectation can be written as one
// brace list.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items) {
        out.append(QString::fromUtf8(i));
    }
    return out;
}

// An empty control reports -1 as its bar count, the same upper bound SafeUBound gives for an empty
// list, and null for any index. A press on it raises only MouseDown, encoded as button, modifier
// mask, x and y.
TEST_F(SideBarTest, EmptyControlAnswersNoneAndOnlyReportsThePress)
{
    SideBarRecorder rec(control);
    EXPECT_EQ(control.BarCount(), -1);
    EXPECT_EQ(control.BarStartIndex(), 0);
    EXPECT_EQ(control.Bar(0), nullptr);
    EXPECT_FALSE(control.BarExists(0));
    pressAt(control, {50, 20});
    EXPECT_EQ(rec.take(), list({"MouseDown 1 0 50 20"}));
    EXPECT_EQ(control.BarSelected(), -1);
}

// Bar() reads a QVariant as a number first. So "1" and " 2 " (spaces trimmed) pick bars by index,
// and "0" picks bar 0 even though bar 2's key is "0". Only non-numeric text is matched against
// keys, ignoring case. 1.4 lands on index 1, while 3, -1, unknown keys and the empty string give
// null, and BarExists agrees with Bar in every case.
TEST_F(SideBarTest, BarsAreFoundByIndexOrByKeyWithoutCase)
{
    clsBarNode* a = control.AddBar("Mixed", "A");
    clsBarNode* b = control.AddBar("two", "B");
    clsBarNode* c = control.AddBar("0", "C"); // a key that reads as a number is never matched as a key
    // BarCount is the highest index, not the number of bars: three bars give 2.
    EXPECT_EQ(control.BarCount(), 2);
    struct Case
    {
        QVariant index;
        clsBarNode* expected;
    };
    const Case cases[] = {
        {0, a},
        {QString("1"), b},
        {QString(" 2 "), c},
        {QString("0"), a},
        {QString("MIXED"), a},
        {QString("Two"), b},
        {3, nullptr},
        {-1, nullptr},
        {QString("three"), nullptr},
        {QString(""), nullptr},
        {1.4, b},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(control.Bar(k.index), k.expected) << k.index.toString().toStdString();
        EXPECT_EQ(control.BarExists(k.index), k.expected != nullptr) << k.index.toString().toStdString();
    }
    // A new bar starts expanded (State 1), with a bold title font and events enabled, and Tag()
    // returns the second AddBar argument.
    EXPECT_EQ(a->Tag(), "A");
    EXPECT_EQ(a->State(), 1);
    EXPECT_TRUE(a->TitleFont().bold());
    EXPECT_TRUE(a->InvokeEvents());
}

// Items follow the same rules as bars. ItemCount is the upper bound (-1 when empty), a blank
// AddItem still takes index 0 with empty text and ClassMember 0, keys match without case, and
// numeric strings are indexes. Removing index 1 shifts the last item down to 1 and raises a redraw
// pair, then ItemRemoved naming the removed item. Out-of-range indexes on either side are ignored
// silently.
TEST_F(SideBarTest, ItemsAreFoundByIndexOrByKeyAndRenumberedOnRemoval)
{
    clsBarNode* bar = control.AddBar("k", "Bar");
    EXPECT_EQ(bar->ItemCount(), -1);
    clsBarItem* blank = bar->AddItem();
    EXPECT_EQ(bar->ItemCount(), 0);
    EXPECT_EQ(bar->Item(0), blank);
    EXPECT_EQ(blank->Text(), "");
    EXPECT_EQ(blank->ClassMember(), 0);
    clsBarItem* one = bar->AddItem("One", "first");
    clsBarItem* two = bar->AddItem("TWO", "second");
    EXPECT_EQ(bar->Item("one"), one);
    EXPECT_EQ(bar->Item("two"), two);
    // Before the removal the indexes are blank 0, One 1 and TWO 2, so "2" is read as an index and
    // reaches the same item as the key "two".
    EXPECT_EQ(bar->Item("2"), two);
    EXPECT_EQ(bar->Item(3), nullptr);
    EXPECT_FALSE(bar->ItemExists("three"));

    SideBarRecorder rec(control);
    bar->RemoveItem(1);
    EXPECT_EQ(rec.take(), list({"Redrawing", "Redrawed", "Changed ItemRemoved item:first ''"}));
    EXPECT_EQ(bar->ItemCount(), 1);
    EXPECT_EQ(bar->Item(1), two);
    EXPECT_EQ(two->Index(), 1);
    bar->RemoveItem(5);
    bar->RemoveItem(-1);
    EXPECT_TRUE(rec.take().isEmpty());
    EXPECT_EQ(bar->ItemCount(), 1);
}

// Unlike RemoveItem, RemoveBar raises only the redraw pair and no Changed event. Removing the
// remaining bars one by one brings BarCount back to -1. The SafeUBound checks pin the helper these
// counts follow: an empty list gives -1 and five elements give 4.
TEST_F(SideBarTest, RemovingBarsRenumbersTheRestAndRaisesNothing)
{
    control.AddBar("a", "A");
    clsBarNode* b = control.AddBar("b", "B");
    clsBarNode* c = control.AddBar("c", "C");
    SideBarRecorder rec(control);
    control.RemoveBar(0);
    EXPECT_EQ(rec.take(), list({"Redrawing", "Redrawed"}));
    EXPECT_EQ(control.BarCount(), 1);
    EXPECT_EQ(control.Bar(0), b);
    EXPECT_EQ(c->Index(), 1);
    // Only indexes 0 and 1 remain after the first removal, so removing 2 raises nothing.
    control.RemoveBar(2);
    EXPECT_TRUE(rec.take().isEmpty());
    control.RemoveBar(1);
    control.RemoveBar(0);
    EXPECT_EQ(control.BarCount(), -1);
    EXPECT_EQ(SafeUBound(QList<int>{}), -1);
    EXPECT_EQ(SafeUBound(QList<int>{0, 1, 2, 3, 4}), 4);
    EXPECT_EQ(SafeUBound(QList<int>{0, 1}, 0), -1);
}

// A title press raises, in this order, MouseDown, Changing, the redraw pair, Changed BarChanged
// and Click, and flips State from 1 to 0. Pressing again repeats the same sequence and expands the
// bar.
TEST_F(SideBarTest, PressOnATitleTogglesTheBarWithEventsInOrder)
{
    clsBarNode* bar = control.AddBar("", "Preferences");
    bar->AddItem("K1", "Personal");
    SideBarRecorder rec(control);
    const QStringList once = list({"MouseDown 1 0 50 20", "Changing", "Redrawing", "Redrawed",
                                   "Changed BarChanged bar:Preferences ''", "Click bar:Preferences"});
    pressAt(control, {50, 20});
    EXPECT_EQ(rec.take(), once);
    EXPECT_EQ(bar->State(), 0);
    EXPECT_EQ(control.BarSelected(), 0);
    pressAt(control, {50, 20});
    EXPECT_EQ(rec.take(), once);
    EXPECT_EQ(bar->State(), 1);

    // Every button acts; the button and the modifier keys are reported.
    pressAt(control, {50, 20}, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    // The right button is reported as 2 and Shift plus Control as modifier mask 3, with Shift 1
    // and Control 2 as KeysAreReportedAsKeyCodes also shows.
    EXPECT_EQ(rec.take().first(), "MouseDown 2 3 50 20");
    EXPECT_EQ(bar->State(), 0);
    // From state 2 a press leads to 1, the same as from 0.
    bar->setState(2);
    rec.take();
    pressAt(control, {50, 20});
    EXPECT_EQ(bar->State(), 1);
}

// A press at hitTop(0) + 2, inside the first item band, selects and clicks the item without a
// redraw pair. The release only reports MouseUp, wherever it lands.
TEST_F(SideBarTest, PressOnAClickableItemSelectsAndClicksIt)
{
    clsBarNode* bar = control.AddBar("", "Preferences");
    clsBarItem* personal = bar->AddItem("K1", "Personal");
    bar->AddItem("K2", "General");
    SideBarRecorder rec(control);
    pressAt(control, {40, hitTop(0) + 2.0});
    // The y value is built at run time because hitTop depends on the bar's position.
    EXPECT_EQ(rec.take(), list({QString("MouseDown 1 0 40 %1").arg(hitTop(0) + 2).toUtf8().constData(),
                                "Changed ItemChanged item:Personal 'Selected'", "Click item:Personal"}));
    EXPECT_TRUE(personal->Selected());
    sendMouse(control, QEvent::MouseButtonRelease, {40, 50}, Qt::LeftButton);
    EXPECT_EQ(rec.take(), list({"MouseUp 1 0 40 50"}));
}

// A double-click through the window system, which makes the second press a double-click event:
// it acts as one press, on the title band as on an item.
TEST_F(SideBarTest, ADoubleClickIsOnePress)
{
    clsBarNode* bar = control.AddBar("", "Preferences");
    bar->AddItem("K1", "Personal");
    control.show();
    // The window has to be exposed so that QTest can route the double-click through the window
    // handle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    struct Case
    {
        const char* what;
        QPoint at;
        const char* click;
        int state; // the bar's, after
    };
    // The title case toggles the bar once, from 1 to 0, while the item case leaves the bar
    // expanded at 1.
    const Case cases[] = {
        {"title", {50, 20}, "Click bar:Preferences", 0},
        {"item", {40, hitTop(0) + 2}, "Click item:Personal", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the state and creating a new recorder on each pass keeps the two cases
        // independent.
        bar->setState(1);
        SideBarRecorder rec(control);
        QTest::mouseDClick(control.windowHandle(), Qt::LeftButton, {}, c.at);
        const QStringList events = rec.take();
        // Of the two presses only one MouseDown is raised, while both releases are reported.
        EXPECT_EQ(events.filter("MouseDown").size(), 1) << events.join(", ").toStdString();
        EXPECT_EQ(events.filter("MouseUp").size(), 2);
        EXPECT_EQ(events.filter(c.click), QStringList{c.click});
        EXPECT_EQ(bar->State(), c.state);
    }
}

// Hover selection keeps at most one item selected. Moving from one item to another first deselects
// the old item, then selects the new one. The cursor becomes a pointing hand over a clickable item
// and an arrow elsewhere.
TEST_F(SideBarTest, HoverMovesTheSingleSelectionFromItemToItem)
{
    clsBarNode* bar = control.AddBar("", "Preferences");
    clsBarItem* one = bar->AddItem("K1", "One");
    clsBarItem* two = bar->AddItem("K2", "Two");
    clsBarItem* plain = bar->AddItem("K3", "Plain", clsBarItem::PlainText);
    clsBarItem* locked = bar->AddItem("K4", "Locked");
    locked->setCanClick(false);
    const int h = rowHeight();
    // Rows are h + 2 apart, and the +1 puts y just inside each band. With h = 13, rows 0 to 3 are
    // probed at y 44, 59, 74 and 89.
    const auto rowY = [&](int row) { return hitTop(0) + row * (h + 2) + 1.0; };
    SideBarRecorder rec(control);

    moveTo(control, {40, rowY(0)});
    // mid(1) drops the MouseMove entry that every move raises first.
    EXPECT_EQ(rec.take().mid(1), list({"Changed ItemChanged item:One 'Selected'"}));
    EXPECT_EQ(control.cursor().shape(), Qt::PointingHandCursor);
    moveTo(control, {40, rowY(1)});
    EXPECT_EQ(rec.take().mid(1),
              list({"Changed ItemChanged item:One 'Selected'", "Changed ItemChanged item:Two 'Selected'"}));
    EXPECT_FALSE(one->Selected());
    EXPECT_TRUE(two->Selected());
    // Staying on the selected item changes nothing.
    moveTo(control, {41, rowY(1)});
    // Only the MouseMove entry is logged.
    EXPECT_EQ(rec.take().size(), 1);

    // Plain texts and items that cannot be clicked are never selected; hovering them deselects.
    moveTo(control, {40, rowY(2)});
    EXPECT_EQ(rec.take().mid(1), list({"Changed ItemChanged item:Two 'Selected'"}));
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);
    moveTo(control, {40, rowY(3)});
    // The locked item is both hovered and pressed, and is neither selected nor clicked.
    pressAt(control, {40, rowY(3)});
    EXPECT_FALSE(plain->Selected());
    EXPECT_FALSE(locked->Selected());
    EXPECT_FALSE(rec.take().join(" ").contains("Click"));
}

// Entering a title band repaints once, and moving inside the same band repaints nothing. The
// second band begins at 13 + 38 + Height, so +5 lands inside it and repaints again. At y 5, above
// the first band, no bar is selected.
TEST_F(SideBarTest, HoverOverAnotherTitleRepaints)
{
    control.AddBar("a", "A");
    control.AddBar("b", "B");
    SideBarRecorder rec(control);
    moveTo(control, {50, 20});
    EXPECT_EQ(rec.take(), list({"MouseMove 0 0 50 20", "Redrawing", "Redrawed"}));
    moveTo(control, {60, 21});
    EXPECT_EQ(rec.take(), list({"MouseMove 0 0 60 21"}));
    moveTo(control, {60, 13 + 38 + control.Bar(0)->Height + 5.0});
    EXPECT_EQ(rec.take().mid(1), list({"Redrawing", "Redrawed"}));
    EXPECT_EQ(control.BarSelected(), 1);
    moveTo(control, {60, 5});
    EXPECT_EQ(control.BarSelected(), -1);
}

// Title bands span x 4 to 187 and, for the first bar, y 14 to 35, so the edges 3, 188, 13 and 36
// miss. The second band starts 38 + Height below the first band's top at 13, and is hit from
// second + 1 to second + 22.
TEST_F(SideBarTest, TitleHitBandsExcludeTheirBoundaries)
{
    clsBarNode* first = control.AddBar("a", "A");
    first->AddItem("x", "Row");
    control.AddBar("b", "B");
    const int second = 13 + 38 + first->Height;
    struct Case
    {
        double x, y;
        int bar;
    };
    const Case cases[] = {
        {3, 20, -1},
        {4, 20, 0},
        {187, 20, 0},
        {188, 20, -1},
        {50, 13, -1},
        {50, 14, 0},
        {50, 35, 0},
        {50, 36, -1},
        {50, double(second), -1},
        {50, second + 1.0, 1},
        {50, second + 22.0, 1},
        {50, second + 23.0, -1},
    };
    for (const Case& c : cases) {
        moveTo(control, {c.x, c.y});
        EXPECT_EQ(control.BarSelected(), c.bar) << c.x << "," << c.y;
    }
    // A collapsed first bar moves the second up by its panel.
    first->setState(0);
    // Collapsed, the first bar adds only its 38 to the offset, so y 13 + 38 + 1 = 52 lies inside
    // the second band.
    moveTo(control, {50, 13 + 38 + 1.0});
    EXPECT_EQ(control.BarSelected(), 1);
}

// An item band opens one pixel below hitTop and closes before top + h. With h = 13, item one is
// hit from y 44 to 55, y 56 and 58 miss, and item two is hit from 59. Horizontally the band runs
// from x 14 to 187.
TEST_F(SideBarTest, ItemHitBandsLieThreePixelsAboveThePaintedRows)
{
    clsBarNode* bar = control.AddBar("", "Bar");
    clsBarItem* one = bar->AddItem("K1", "One");
    clsBarItem* two = bar->AddItem("K2", "Two");
    const int h = rowHeight();
    const int top = hitTop(0);
    // The only bar is at y 0, so hitTop gives 0 + 43.
    ASSERT_EQ(top, 43);
    struct Case
    {
        double x, y;
        clsBarItem* selected;
    };
    const Case cases[] = {
        {40, top + 0.0, nullptr},     {40, top + 1.0, one},      {40, top + h - 1.0, one}, {40, top + h + 0.0, nullptr},
        {40, top + h + 2.0, nullptr}, {40, top + h + 3.0, two},  {13, top + 1.0, nullptr}, {14, top + 1.0, one},
        {187, top + 1.0, one},        {188, top + 1.0, nullptr},
    };
    for (const Case& c : cases) {
        moveTo(control, {c.x, c.y});
        EXPECT_EQ(one->Selected(), c.selected == one) << c.x << "," << c.y;
        EXPECT_EQ(two->Selected(), c.selected == two) << c.x << "," << c.y;
    }
    // A collapsed bar's items are not hit.
    moveTo(control, {40, top + 1.0});
    bar->setState(0);
    moveTo(control, {40, top + 1.0});
    EXPECT_FALSE(one->Selected());
}

// Each case gets a fresh recorder, but the cases share state and run in order. The hosted item is
// created before its control is set, and the text changed to TEXT is the name the bold change
// reports. Setting the key, the tag or the same text raises nothing, while a change of case alone
// counts as a text change. Bar setters raise the full BarChanged sequence even when the value is
// unchanged.
TEST_F(SideBarTest, ChangesReportJustWhatTheyShould)
{
    clsBarNode* bar = control.AddBar("", "Bar");
    clsBarItem* item = bar->AddItem("K1", "Text");
    QWidget host;
    QWidget hosted(&host);
    hosted.resize(40, 20);
    clsBarItem* holder = nullptr;
    const QStringList barChanged = list({"Changing", "Redrawing", "Redrawed", "Changed BarChanged bar:Bar ''"});
    struct Case
    {
        const char* name;
        std::function<void()> change;
        QStringList expected;
    };
    const Case cases[] = {
        {"item key", [&] { item->setItemData("other"); }, {}},
        {"item tag", [&] { item->setTag("t"); }, {}},
        {"same item text", [&] { item->setText("Text"); }, {}},
        {"item text case", [&] { item->setText("TEXT"); }, list({"Changed ItemChanged item:TEXT 'Text'"})},
        {"item bold", [&] { item->setBold(true); }, list({"Changed ItemChanged item:TEXT 'Bold'"})},
        {"same bar caption", [&] { bar->setCaption("Bar"); }, barChanged},
        {"bar max items", [&] { bar->setMaxItems(3); }, barChanged},
        {"hosted control added", [&] { holder = bar->AddItem("C", "Hosted", clsBarItem::HostedControl); }, {}},
        {"hosted control set", [&] { holder->setControl(&hosted); },
         list({"Redrawing", "Redrawed", "Changed ItemChanged item:Hosted 'Control'"})},
        {"hosted control cleared", [&] { holder->setControl(nullptr); },
         list({"Changed ItemChanged item:Hosted 'Control'"})},
        {"item added", [&] { bar->AddItem("K2", "Added"); },
         list({"Redrawing", "Redrawed", "Changed ItemAdded item:Added ''"})},
        {"ignored redraw",
         [&] {
             // While IgnoreRedraw is set, Redraw raises neither Redrawing nor Redrawed. It is
             // cleared straight away so later cases paint again.
             control.IgnoreRedraw = true;
             control.Redraw();
             control.IgnoreRedraw = false;
         },
         {}},
    };
    for (const Case& c : cases) {
        SideBarRecorder rec(control);
        c.change();
        EXPECT_EQ(rec.take(), c.expected) << c.name;
    }
}

// With cancelRedraw set, the recorder cancels the redraw it is told of. The new back colour is
// still stored, but the picture keeps its old pixels and no Redrawed follows. Once the flag is
// cleared, a plain Redraw paints the new colour.
TEST_F(SideBarTest, ACancelledRedrawKeepsThePictureAndRaisesNoRedrawed)
{
    control.AddBar("", "Bar");
    const QImage before = control.picture().copy();
    SideBarRecorder rec(control);
    rec.cancelRedraw = true;
    control.setBackColor(0x0000FF);
    EXPECT_EQ(rec.take(), list({"Redrawing"}));
    EXPECT_EQ(control.picture(), before);
    EXPECT_EQ(control.BackColor(), 0x0000FFu);
    rec.cancelRedraw = false;
    control.Redraw();
    EXPECT_EQ(rec.take(), list({"Redrawing", "Redrawed"}));
    EXPECT_NE(control.picture(), before);
}

// MaxItems 2 shows MaxItems + 1 = 3 rows. Five items therefore give a scroll range of 5 - 3 = 2
// and a bar Height of 20 + 3 * (h + 2). The scroll bar sits at the panel's right edge (x 178 minus
// its width) and covers the three rows from y 46.
TEST_F(SideBarTest, OverflowingBarScrollsItsRows)
{
    clsBarNode* bar = control.AddBar("", "Bar");
    bar->setMaxItems(2);
    for (int i = 0; i < 5; ++i) {
        bar->AddItem(QString("K%1").arg(i), QString("Item %1").arg(i));
    }
    const int h = rowHeight();
    QScrollBar* scroll = bar->ScrollControl;
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->isHidden());
    // The bar overflowed at its fourth item; the fifth still widens the range.
    EXPECT_EQ(scroll->maximum(), 2);
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(bar->Height, 20 + 3 * (h + 2));
    EXPECT_EQ(scroll->geometry(), QRect(178 - scroll->width(), 13 + 33, scroll->width(), 3 * (h + 2)));

    SideBarRecorder rec(control);
    scroll->setValue(2);
    EXPECT_EQ(rec.take(), list({"Redrawing", "Redrawed"}));
    EXPECT_EQ(bar->ScrollValue, 2);
    // With ScrollValue 2, item 2 takes the first row's y of 46 and item 4 the third row's.
    EXPECT_EQ(bar->ItemPositionY(2), 46);
    EXPECT_EQ(bar->ItemPositionY(4), 46 + 2 * (h + 2));
    // The first hit band is now the third item's.
    moveTo(control, {40, hitTop(0) + 1.0});
    EXPECT_TRUE(bar->Item(2)->Selected());
    rec.take();
    // Scrolling deselects the bar's items.
    scroll->setValue(1);
    EXPECT_EQ(rec.take(), list({"Changed ItemChanged item:Item 2 'Selected'", "Redrawing", "Redrawed"}));

    bar->AddItem("K5", "Item 5");
    // A sixth item raises the range to 6 - 3 = 3. Removing it while scrolled to 3 clamps both the
    // scroll bar and ScrollValue to the new maximum of 2.
    EXPECT_EQ(scroll->maximum(), 3);
    scroll->setValue(3);
    bar->RemoveItem(5);
    EXPECT_EQ(scroll->maximum(), 2);
    EXPECT_EQ(scroll->value(), 2);
    EXPECT_EQ(bar->ScrollValue, 2);

    // Collapsing releases the scroll bar; expanding takes it again at an in-range position.
    bar->setState(0);
    EXPECT_EQ(bar->ScrollControl, nullptr);
    EXPECT_TRUE(scroll->isHidden());
    // An out-of-range value set while the bar is collapsed is reset to 0 when it expands again.
    bar->ScrollValue = 7;
    bar->setState(1);
    ASSERT_NE(bar->ScrollControl, nullptr);
    EXPECT_EQ(bar->ScrollValue, 0);
    EXPECT_EQ(bar->ScrollControl->value(), 0);
}

// A MaxItems of -1 or 0 means no limit, so four items need no scroll bar. Each overflowing bar
// gets its own scroll bar from the control's overflowScrollBars pool. Bar b, with four items and
// MaxItems 2, gets range 4 - 3 = 1.
TEST_F(SideBarTest, NoLimitBelowOneAndOneScrollBarPerOverflowingBar)
{
    clsBarNode* a = control.AddBar("a", "A");
    clsBarNode* b = control.AddBar("b", "B");
    for (int i = 0; i < 4; ++i) {
        a->AddItem({}, QString("a%1").arg(i));
        b->AddItem({}, QString("b%1").arg(i));
    }
    for (int limit : {-1, 0}) {
        a->setMaxItems(limit);
        EXPECT_EQ(a->ScrollControl, nullptr) << limit;
    }
    a->setMaxItems(1);
    b->setMaxItems(2);
    ASSERT_NE(a->ScrollControl, nullptr);
    ASSERT_NE(b->ScrollControl, nullptr);
    EXPECT_NE(a->ScrollControl, b->ScrollControl);
    EXPECT_EQ(control.overflowScrollBars().size(), 2);
    EXPECT_EQ(b->ScrollControl->maximum(), 1);

    // A removed bar frees its scroll bar, and the next overflow reuses it.
    QPointer<QScrollBar> freed = a->ScrollControl.data();
    control.RemoveBar(0);
    EXPECT_TRUE(freed->isHidden());
    clsBarNode* c = control.AddBar("c", "C");
    c->setMaxItems(1);
    // Three items with MaxItems 1 overflow, since only two rows are shown.
    for (int i = 0; i < 3; ++i) {
        c->AddItem({}, QString("c%1").arg(i));
    }
    EXPECT_EQ(c->ScrollControl, freed.data());
    EXPECT_EQ(control.overflowScrollBars().size(), 2);
}

// SelectSingleItem keeps at most one item selected across all bars. Repeating the current
// selection raises nothing, and a new selection deselects the old item before selecting the new
// one. SelectItem within a bar and DeselectAllItems follow the same rule.
TEST_F(SideBarTest, SelectSingleItemKeepsOneSelectionAcrossBars)
{
    clsBarNode* a = control.AddBar("a", "A");
    clsBarNode* b = control.AddBar("b", "B");
    a->AddItem({}, "a0");
    b->AddItem({}, "b0");
    b->AddItem({}, "b1");
    control.SelectSingleItem(0, 0);
    SideBarRecorder rec(control);
    control.SelectSingleItem(0, 0);
    EXPECT_TRUE(rec.take().isEmpty());
    control.SelectSingleItem(1, 1);
    EXPECT_EQ(rec.take(), list({"Changed ItemChanged item:a0 'Selected'", "Changed ItemChanged item:b1 'Selected'"}));
    b->SelectItem(0);
    EXPECT_FALSE(b->Item(1)->Selected());
    EXPECT_TRUE(b->Item(0)->Selected());
    control.DeselectAllItems();
    EXPECT_FALSE(b->Item(0)->Selected());
}

// An item is one text row high by default. Wrapped text takes width / 188 + 1 rows, and
// SpacingAfter narrows the 188. For example, a text 510 pixels wide gives 2 + 1 = 3 rows, and with
// spacing 20 gives 510 / 168 + 1 = 4. A 32-pixel icon sets the height to 32, and a hosted-control
// row takes the control's size, or height 0 without a control.
TEST_F(SideBarTest, ItemHeightsFollowWrapIconAndHostedControl)
{
    clsBarNode* bar = control.AddBar("", "Bar");
    const int h = rowHeight();
    clsBarItem* item = bar->AddItem({}, "x");
    EXPECT_EQ(item->Height(), h);
    QString text = "word";
    // Grows the text until it is wider than 400 pixels, which forces at least 400 / 188 + 1 = 3
    // rows.
    while (control.TextWidth(text) <= 400) {
        text += " word";
    }
    item->setText(text);
    const int width = item->Width();
    EXPECT_EQ(item->Height(), (width / 188 + 1) * h);
    item->setSpacingAfter(20);
    EXPECT_EQ(item->Height(), (width / 168 + 1) * h);

    clsBarItem* iconic = bar->AddItem({}, "i");
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    iconic->setIconHandle(icon);
    EXPECT_EQ(iconic->Height(), 32);

    QWidget hosted;
    hosted.resize(50, 24);
    clsBarItem* holder = bar->AddItem({}, {}, clsBarItem::HostedControl);
    EXPECT_EQ(holder->Height(), 0);
    holder->setControl(&hosted);
    EXPECT_EQ(holder->Height(), 24);
    EXPECT_EQ(holder->Width(), 50);
}

// Each Qt key is reported as a numeric code plus a modifier mask of Shift 1, Control 2 and Alt 4.
TEST_F(SideBarTest, KeysAreReportedAsKeyCodes)
{
    SideBarRecorder rec(control);
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* down;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "KeyDown 65 0"},      {Qt::Key_5, Qt::ShiftModifier, "KeyDown 53 1"},
        {Qt::Key_Return, Qt::NoModifier, "KeyDown 13 0"}, {Qt::Key_Down, Qt::ControlModifier, "KeyDown 40 2"},
        {Qt::Key_F2, Qt::AltModifier, "KeyDown 113 4"},
    };
    for (const Case& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(&control, &press);
        EXPECT_EQ(rec.take(), list({c.down}));
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &release);
    EXPECT_EQ(rec.take(), list({"KeyUp 27 0"}));
    // A held key repeats its press; the release pairs that come with the repeats are no release.
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    // The auto-repeated release is sent first and raises nothing; only the repeated press is
    // logged.
    QCoreApplication::sendEvent(&control, &repeatRelease);
    QCoreApplication::sendEvent(&control, &repeatPress);
    EXPECT_EQ(rec.take(), list({"KeyDown 40 0"}));
}

// The control raises its key events but keeps no key, so a dialog's Enter and Escape work with the
// focus on it.
TEST(SideBarKeys, KeysPassOnToTheDialog)
{
    // Escape rejects the dialog without a click. Return and Enter click the default button, whose
    // clicked signal does not close the dialog here, so result stays -1.
    struct Case
    {
        int key;
        int result;
        int clicks;
    };
    const Case cases[] = {
        {Qt::Key_Escape, QDialog::Rejected, 0},
        {Qt::Key_Return, -1, 1},
        {Qt::Key_Enter, -1, 1},
    };
    for (const Case& c : cases) {
        // A fresh dialog is built for each key. The side bar and the button are its children and
        // are destroyed with it at the end of each pass.
        QDialog dialog;
        auto* bar = new uSideBar(&dialog);
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        button->setDefault(true);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        SideBarRecorder rec(*bar);
        dialog.show();
        bar->setFocus();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // The key goes straight to the side bar, so the dialog can act on it only if the control
        // lets it propagate after raising KeyDown.
        QApplication::sendEvent(bar, &press);
        EXPECT_EQ(rec.take().filter("KeyDown").size(), 1) << c.key;
        EXPECT_EQ(result, c.result) << c.key;
        EXPECT_EQ(clicks, c.clicks) << c.key;
    }
}

// ReadProperties takes the back colour from the bag (a lower-case key here) without painting, and
// an empty bag restores the default. WriteProperties stores BackColor only when it differs from
// the default, so writing the defaults leaves the key out.
TEST_F(SideBarTest, BackColorIsTheOneSavedProperty)
{
    EXPECT_EQ(control.BackColor(), 0xE7A27Bu); // RGB(123, 162, 231)
    SideBarRecorder rec(control);
    control.ReadProperties(PropertyBag(QVariantMap{{"backcolor", 0x8000000F}}));
    EXPECT_EQ(control.BackColor(), 0x8000000Fu);
    EXPECT_TRUE(rec.take().isEmpty()); // reading does not paint
    PropertyBag saved;
    control.WriteProperties(saved);
    EXPECT_EQ(saved.ReadProperty("BackColor").toLongLong(), 0x8000000F);
    control.ReadProperties(PropertyBag());
    EXPECT_EQ(control.BackColor(), 0xE7A27Bu);
    PropertyBag defaults;
    control.WriteProperties(defaults);
    EXPECT_FALSE(defaults.contains("BackColor"));
}

TEST_F(SideBarTest, ScaleConvertsBetweenUnits)
{
    EXPECT_FLOAT_EQ(control.ScaleX(2540, 8, 3), 96.0f); // one inch of HIMETRIC
    // The last two arguments are the source and target modes. 150 of mode 1 giving 10 of mode 3 is
    // a ratio of 15 to 1, and converting 10 back gives 150.
    EXPECT_FLOAT_EQ(control.ScaleY(150, 1, 3), 10.0f);
    EXPECT_FLOAT_EQ(control.ScaleX(10, 3, 1), 150.0f);
    EXPECT_FLOAT_EQ(control.ScaleY(1, 5, 3), 96.0f);
}

// A Changed handler removes the pressed bar while the press is still being handled, and the press
// then ends without a Click.
TEST_F(SideBarTest, HandlersMayRemoveTheClickedBar)
{
    control.AddBar("a", "A");
    // The control is the connection's context object, so the connection is dropped when the
    // control is destroyed.
    QObject::connect(&control, &uSideBar::Changed, &control, [this](const QString& what, QObject*, const QString&) {
        if (what == "BarChanged") {
            control.RemoveBar(0);
        }
    });
    SideBarRecorder rec(control);
    pressAt(control, {50, 20});
    EXPECT_EQ(control.BarCount(), -1);
    // The host let go of the bar: no Click hands it back.
    EXPECT_EQ(rec.take().last(), "Changed BarChanged bar:A ''");
}

// Removing an item or a bar hides its hosted control. A removed bar or item no longer reports to
// the control, even when its setters are still called, while items still in the control keep
// reporting.
TEST_F(SideBarTest, RemovedBarsAndItemsStopNotifyingAndHideTheirControls)
{
    clsBarNode* first = control.AddBar("a", "A");
    clsBarNode* second = control.AddBar("b", "B");
    clsBarItem* kept = first->AddItem("k", "Kept");
    clsBarItem* removedItem = first->AddItem("r", "Removed");
    clsBarItem* inRemovedBar = second->AddItem("i", "Inside");
    QWidget hostedInBar(&control);
    QWidget hostedInItem(&control);
    second->AddItem({}, {}, clsBarItem::HostedControl)->setControl(&hostedInBar);
    first->AddItem({}, {}, clsBarItem::HostedControl)->setControl(&hostedInItem);
    control.show();
    ASSERT_TRUE(hostedInBar.isVisible());
    ASSERT_TRUE(hostedInItem.isVisible());

    // Index 2 is removed first, so that index 1 still names the Removed item.
    first->RemoveItem(2); // the hosted control's item
    first->RemoveItem(1);
    control.RemoveBar(1);
    EXPECT_FALSE(hostedInBar.isVisible());
    EXPECT_FALSE(hostedInItem.isVisible());

    // A host that still holds them changes them: the control hears nothing of it.
    SideBarRecorder rec(control);
    second->setCaption("Gone");
    second->setState(0);
    inRemovedBar->setText("Still inside");
    removedItem->setText("Still removed");
    removedItem->setSelected(true);
    EXPECT_EQ(rec.take(), QStringList());
    kept->setText("Changed");
    EXPECT_EQ(rec.take(), list({"Changed ItemChanged item:Changed 'Text'"}));
}

} // namespace
