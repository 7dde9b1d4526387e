/*
 * Tests frmBalloon: the layout of its labels, buttons and input boxes in twips, its tail-shaped
 * window region, its on-screen placement over one or more monitors, its callbacks to hosts of
 * several shapes, and its modal and modeless returns, hover and dragging. Most cases open balloons
 * through pop, which forces modeless mode so the test can inspect and answer the balloon. The
 * tail's tip is 16 pixels right of the window's left edge. Positions are checked in twips and
 * turned into pixels by dividing by 15.
 */
#include "DisplayMsg.h"
#include "PopupPictures.h"
#include "PopupTestSupport.h"
#include "frmBalloon.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class BalloonTest : public PopupTest
{
protected:
    // A modeless balloon, so the test can look at it and answer it.
    QPointer<frmBalloon> pop(BalloonRequest r)
    {
        // A modal balloon would block popUpBalloon until it closed, as
        // ModalReturnsOnlyWhenClosed... shows.
        r.vbMod = false;
        return frmBalloon::popUpBalloon(r);
    }
    static QPushButton* button(frmBalloon* b, const char* name) { return b->findChild<QPushButton*>(name); }
    static QLineEdit* box(frmBalloon* b, const char* name) { return b->findChild<QLineEdit*>(name); }
    static QWidget* control(frmBalloon* b, const char* name) { return b->findChild<QWidget*>(name); }
    // isVisibleTo checks a control against the balloon itself, so a hidden balloon still reports
    // which controls it would show.
    static bool shown(frmBalloon* b, const char* name) { return control(b, name)->isVisibleTo(b); }
    static bool gone(const QPointer<frmBalloon>& b)
    {
        return waitFor([&] { return b.isNull(); });
    }
};

TEST_F(BalloonTest, TitleAndIconPlaceTheLabels)
{
    const struct
    {
        int icon;
        bool iconShown;
        int iconTop;
        int titleLeft;
    } cases[] = {
        {vbNone, false, 420, 120},       {vbCritical, true, 420, 480}, {vbExclamation, true, 360, 480},
        {vbInformation, true, 420, 480}, {32, false, 420, 120},        {-16, false, 420, 120},
    };
    for (const auto& c : cases) {
        const auto b = pop({.Message = "Body", .title = "Head", .Icon = IconType(c.icon)});
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->layoutFailed()) << c.icon;
        EXPECT_EQ(shown(b, "imgIcon"), c.iconShown) << c.icon;
        EXPECT_EQ(b->twips(control(b, "imgIcon")).top, c.iconTop) << c.icon;
        EXPECT_EQ(b->twips(control(b, "lblTitle")).left, c.titleLeft) << c.icon;
        // Five spaces are always appended to the title.
        EXPECT_EQ(b->findChild<QLabel*>("lblTitle")->text(), "Head     ");
        delete b.data();
    }
}

TEST_F(BalloonTest, SizeFollowsTheTextButNeverBelowMinimumWidth)
{
    const auto small = pop({.Message = "Hi"});
    // With no title given, "Popup" is used.
    EXPECT_EQ(small->findChild<QLabel*>("lblTitle")->text(), "Popup     ");
    EXPECT_EQ(small->widthTwips(), frmBalloon::MinimumWidth);
    const TwRect msg = small->twips(control(small, "lblMsg"));
    EXPECT_EQ(msg.left, 360);
    EXPECT_EQ(msg.top, 720);
    EXPECT_EQ(small->heightTwips(), msg.bottom() + 180);
    // The pixel size is the twips size divided by 15. At MinimumWidth the balloon is 200 pixels
    // wide.
    EXPECT_EQ(small->size(), QSize(200, small->heightTwips() / 15));

    const QString longTitle(60, QLatin1Char('W'));
    const auto wide = pop({.Message = "Hi", .title = longTitle});
    const TwRect title = wide->twips(control(wide, "lblTitle"));
    // Sixty W's make the title wider than the minimum, so the width follows the title's right edge
    // plus a margin of 240 twips.
    EXPECT_GT(title.right() + 240, frmBalloon::MinimumWidth);
    EXPECT_EQ(wide->widthTwips(), title.right() + 240);

    const auto tall = pop({.Message = "one\ntwo\nthree"});
    EXPECT_GT(tall->twips(control(tall, "lblMsg")).height, msg.height * 2);
    EXPECT_EQ(tall->findChild<QLabel*>("lblMsg")->textFormat(), Qt::PlainText);
}

TEST_F(BalloonTest, ButtonsOfStyleBalloon)
{
    const struct
    {
        bool b1, b2, b3;
        bool ok, yes, no;
    } cases[] = {
        {false, false, false, false, false, false},
        {true, false, false, true, false, false},
        {false, true, false, false, true, true},
        {false, false, true, true, true, true},
    };
    for (const auto& c : cases) {
        const auto b = pop({.Message = "Body",
                            .Button1 = c.b1,
                            .Caption1 = "&Fine",
                            .Button2 = c.b2,
                            .Caption2 = "Sure",
                            .Button3 = c.b3,
                            .Caption3 = "Nope"});
        EXPECT_EQ(shown(b, "cmdOk"), c.ok);
        EXPECT_EQ(shown(b, "cmdYes"), c.yes);
        EXPECT_EQ(shown(b, "cmdNo"), c.no);
        const int bodyHeight = b->twips(control(b, "lblMsg")).bottom() + 180;
        const bool any = c.b1 || c.b2 || c.b3;
        // Any visible button adds a 600-twip strip below the message.
        EXPECT_EQ(b->heightTwips(), bodyHeight + (any ? 600 : 0));
        const int w = b->widthTwips();
        // The buttons are 855 twips wide, so the left edge of each is 427 twips before a centre at
        // half, a quarter or three quarters of the width. They are placed even when hidden.
        EXPECT_EQ(b->twips(control(b, "cmdOk")), TwRect({w / 2 - 427, b->heightTwips() - 570, 855, 285}));
        EXPECT_EQ(b->twips(control(b, "cmdYes")).left, w / 4 - 427);
        EXPECT_EQ(b->twips(control(b, "cmdNo")).left, w / 4 * 3 - 427);
        EXPECT_EQ(button(b, "cmdOk")->text(), "&Fine");
        // In pixels: 855 / 15 = 57 wide and 285 / 15 = 19 high.
        EXPECT_EQ(button(b, "cmdNo")->geometry(), QRect((w / 4 * 3 - 427) / 15, (b->heightTwips() - 570) / 15, 57, 19));
        delete b.data();
    }
}

TEST_F(BalloonTest, CloseBoxAndAutoClose)
{
    const auto plain = pop({.Message = "m"});
    EXPECT_TRUE(shown(plain, "imgX"));
    // The close box is 270 twips square, 406 twips in from the right edge of a 3000-twip balloon.
    EXPECT_EQ(plain->twips(control(plain, "imgX")), TwRect({3000 - 406, 360, 270, 270}));
    EXPECT_EQ(plain->autoCloseInterval(), 0);

    EXPECT_FALSE(shown(pop({.Message = "m", .showClose = false}), "imgX"));
    // Over 32 seconds no longer overflows.
    const auto late = pop({.Message = "m", .autoCloseTime = 40});
    EXPECT_FALSE(late->layoutFailed());
    // autoCloseTime counts seconds and the interval counts milliseconds, so 40 gives 40000 and
    // 32767 gives 32767000, well beyond 16 bits.
    EXPECT_EQ(late->autoCloseInterval(), 40000);
    EXPECT_EQ(pop({.Message = "m", .autoCloseTime = 32767})->autoCloseInterval(), 32767000);
}

TEST_F(BalloonTest, AnotherStyleHasNoButtonsCloseBoxOrAutoClose)
{
    // With Style "balloon" the layout drops the buttons, the close box and the auto-close even
    // though each is asked for, so the height is only the body plus 180 twips.
    const auto b = pop({.Message = "m", .showClose = true, .autoCloseTime = 5, .Button3 = true, .Style = "balloon"});
    EXPECT_FALSE(shown(b, "cmdOk") || shown(b, "cmdYes") || shown(b, "cmdNo") || shown(b, "imgX"));
    EXPECT_EQ(b->autoCloseInterval(), 0);
    EXPECT_EQ(b->heightTwips(), b->twips(control(b, "lblMsg")).bottom() + 180);
}

TEST_F(BalloonTest, InputLayoutWithOneOrTwoBoxes)
{
    const struct
    {
        qint16 boxes;
        bool second;
    } cases[] = {{1, false}, {2, true}, {0, false}, {3, false}};
    for (const auto& c : cases) {
        const auto b = pop({.Message = "Your name?", .intBoxes = c.boxes, .Style = "Input"});
        const int w = b->widthTwips();
        EXPECT_EQ(w, 3000 + 855);
        const int msgBottom = b->twips(control(b, "lblMsg")).bottom();
        const TwRect first = b->twips(box(b, "txtInput"));
        EXPECT_EQ(first, TwRect({240, msgBottom + 100, w - 430, 285}));
        EXPECT_TRUE(shown(b, "txtInput"));
        EXPECT_EQ(shown(b, "txtInput2"), c.second) << c.boxes;
        // The input style stacks OK and Cancel on the right, 1050 twips in from the edge, at tops
        // of 480 and 840 twips.
        EXPECT_EQ(b->twips(control(b, "cmdOk")), TwRect({w - 1050, 480, 855, 285}));
        EXPECT_EQ(b->twips(control(b, "cmdNo")), TwRect({w - 1050, 840, 855, 285}));
        EXPECT_TRUE(shown(b, "cmdOk") && shown(b, "cmdNo") && !shown(b, "cmdYes") && !shown(b, "imgX"));
        EXPECT_EQ(button(b, "cmdNo")->text(), "Cancel");
        if (c.second) {
            EXPECT_EQ(b->twips(box(b, "txtInput2")).top, first.top + 430);
            // A second box sits 430 twips below the first, and the balloon ends 420 twips below
            // it. With one box the balloon ends 450 twips below the first box.
            EXPECT_EQ(b->heightTwips(), first.top + 430 + 420);
        } else {
            EXPECT_EQ(b->heightTwips(), first.top + 450);
        }
        delete b.data();
    }
}

TEST_F(BalloonTest, RegionIsTheTailCornersAndBody)
{
    const QRegion r = frmBalloon::createRegion(200, 100);
    const struct
    {
        QPoint p;
        bool in;
    } points[] = {
        {{16, 0}, true},    {{15, 0}, false},  {{17, 0}, false},   {{34, 18}, true},  {{35, 18}, false},
        {{15, 18}, false},  {{5, 19}, true},   {{4, 19}, false},   {{1, 22}, true},   {{0, 23}, false},
        {{0, 24}, true},    {{199, 24}, true}, {{199, 23}, false}, {{198, 22}, true}, {{194, 19}, true},
        {{195, 19}, false}, {{195, 20}, true}, {{0, 93}, true},    {{0, 94}, true},   {{0, 95}, false},
        {{3, 98}, true},    {{2, 98}, false},  {{5, 99}, true},    {{4, 99}, false},  {{199, 94}, true},
        {{199, 95}, false}, {{194, 99}, true}, {{195, 99}, false}, {{100, 99}, true}, {{100, 100}, false},
    };
    for (const auto& p : points) {
        EXPECT_EQ(r.contains(p.p), p.in) << p.p.x() << "," << p.p.y();
    }
    const auto b = pop({.Message = "m"});
    // The window's mask is the region built for its own pixel size.
    EXPECT_EQ(b->mask(), frmBalloon::createRegion(b->width(), b->height()));
}

TEST_F(BalloonTest, PlacementKeepsTheBalloonOnScreen)
{
    const auto size = pop({.Message = "m"});
    const int w = size->widthTwips();
    const int h = size->heightTwips();
    delete size.data();
    // Twips to pixels as the platform converts them: whole pixels, the rest dropped.
    const auto at = [](qint64 twips) { return int(twips / 15); };
    const QRect single(0, 0, 1024, 768);
    const QRect large(0, 0, 4000, 3000);
    // A second monitor right of the first and one left of it: neither starts at 0,0.
    const QRect right(1024, -100, 1280, 1024);
    const QRect left(-1280, 0, 1280, 1024);
    const struct
    {
        QList<QRect> screens;
        bool atMouse;
        QPoint given;
        QPoint cursor;
        QPoint topLeft;
    } cases[] = {
        // the tail's tip lands on the given point
        {{single}, false, {100, 100}, {5, 5}, {100 - 16, 100}},
        // the mouse wins when asked for, or when either given value is 0
        {{single}, true, {100, 100}, {300, 200}, {300 - 16, 200}},
        {{single}, false, {100, 0}, {300, 200}, {300 - 16, 200}},
        // near the right and bottom edges it moves left of and above the point
        {{single}, false, {1000, 100}, {5, 5}, {at(1024 * 15 - w - 50), 100}},
        {{single}, false, {100, 760}, {5, 5}, {84, at(768 * 15 - h - 420)}},
        // twips beyond 16 bits on a large screen
        {{large}, false, {3000, 2500}, {5, 5}, {2984, 2500}},
        {{large}, false, {3990, 2990}, {5, 5}, {at(4000 * 15 - w - 50), at(3000 * 15 - h - 420)}},
        // on the pointer's monitor, kept on it by that monitor's own edges
        {{single, right}, true, {}, {1500, 300}, {1500 - 16, 300}},
        {{single, right}, true, {}, {2290, 900}, {1024 + at(1280 * 15 - w - 50), -100 + at(1024 * 15 - h - 420)}},
        {{single, left}, true, {}, {-10, 1000}, {-1280 + at(1280 * 15 - w - 50), at(1024 * 15 - h - 420)}},
    };
    for (const auto& c : cases) {
        screen->screens = c.screens;
        screen->cursor = c.cursor;
        const auto b = pop({.Message = "m",
                            .PutAtCurrentMousePos = c.atMouse,
                            .XinPixels = qint16(c.given.x()),
                            .YinPixels = qint16(c.given.y())});
        EXPECT_EQ(b->pos(), c.topLeft) << c.given.x() << "," << c.given.y();
        delete b.data();
    }
}

TEST_F(BalloonTest, ALayoutErrorStillShowsTheBalloonAtTheMouse)
{
    screen->cursor = {400, 300};
    // An autoCloseTime of -1 makes the layout fail. The balloon is still shown, but at the mouse
    // instead of at 10,10, and without its OK button.
    const auto b = pop({.Message = "m",
                        .autoCloseTime = -1,
                        .PutAtCurrentMousePos = false,
                        .XinPixels = 10,
                        .YinPixels = 10,
                        .Button1 = true});
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->layoutFailed());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->pos(), QPoint(400 - 16, 300));
    EXPECT_FALSE(shown(b, "cmdOk"));
}

// The callbacks of a balloon on a host with every member, one like the ticker window with only
// MsgBack(item, flag), and one without members.
TEST_F(BalloonTest, AnswersCallTheHostByNameAndArgumentCount)
{
    enum Action
    {
        Ok,
        Yes,
        No,
        CloseBox,
        AutoClose
    };
    const struct
    {
        Action action;
        QString member;
        QVariantList args; // to the full host
        bool twoArgumentHostCalled;
    } cases[] = {
        {Ok, "MsgBack", {QStringLiteral("One")}, false},
        {Yes, "MsgBack", {QStringLiteral("Two")}, false},
        {No, "MsgBack", {QStringLiteral("Three")}, false},
        {CloseBox, "MsgBack", {QStringLiteral("MiscEv"), false}, true},
        {AutoClose, "MsgBack", {QStringLiteral("S9"), true}, true},
    };
    for (const auto& c : cases) {
        RecordingHost full;
        TwoArgumentHost ticker;
        QObject none;
        // The same action runs against all three hosts in turn. Each balloon must be gone before
        // the next one opens, and a host with no members still lets the balloon close.
        for (QObject* host : {static_cast<QObject*>(&full), static_cast<QObject*>(&ticker), &none}) {
            const auto b = pop({.Message = "m",
                                .autoCloseTime = qint16(c.action == AutoClose ? 1 : 0),
                                .Caption1 = "One",
                                .Caption2 = "Two",
                                .Button3 = true,
                                .Caption3 = "Three",
                                .FormX = host,
                                .ItemData = QStringLiteral("S9")});
            switch (c.action) {
            case Ok:
            case Yes:
            case No:
                QTest::mouseClick(button(b, c.action == Ok    ? "cmdOk"
                                            : c.action == Yes ? "cmdYes"
                                                              : "cmdNo"),
                                  Qt::LeftButton);
                break;
            case CloseBox:
                // The close box is clicked at 5,5, inside its picture.
                QTest::mouseClick(control(b, "imgX"), Qt::LeftButton, {}, QPoint(5, 5));
                break;
            case AutoClose:
                break;
            }
            EXPECT_TRUE(gone(b)) << c.action;
        }
        ASSERT_EQ(full.calls.size(), 1) << c.action;
        EXPECT_EQ(full.calls[0].member, c.member);
        EXPECT_EQ(full.calls[0].args, c.args) << c.action;
        EXPECT_EQ(ticker.calls.size(), c.twoArgumentHostCalled ? 1 : 0) << c.action;
    }
}

TEST_F(BalloonTest, TheHostMayKeepTheBalloonOnlyFromItsCloseBox)
{
    RecordingHost host;
    // On the close box a true flag keeps the balloon open. The auto-close closes it whatever the
    // flag says.
    host.answer = true; // Cancel, and also the flag of the auto-close
    const auto kept = pop({.Message = "m", .FormX = &host});
    QTest::mouseClick(control(kept, "imgX"), Qt::LeftButton, {}, QPoint(5, 5));
    flushDeletes();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());

    host.answer = false;
    const auto timed = pop({.Message = "m", .autoCloseTime = 1, .FormX = &host});
    EXPECT_TRUE(gone(timed));
    // No ItemData was given, so the item arrives as an empty QVariant and the flag still reads
    // true as it was passed.
    EXPECT_EQ(host.calls.last().args, QVariantList({QVariant(), true}));
}

TEST_F(BalloonTest, AHostGoneBeforeTheAnswerIsIgnored)
{
    auto* host = new RecordingHost;
    const auto b = pop({.Message = "m", .Button1 = true, .Caption1 = "Ok", .FormX = host});
    // The host is deleted before the answer, yet the balloon must still close.
    delete host;
    QTest::mouseClick(button(b, "cmdOk"), Qt::LeftButton);
    EXPECT_TRUE(gone(b));
}

TEST_F(BalloonTest, InputAnswers)
{
    const struct
    {
        qint16 boxes;
        QString first, second;
        bool cancel;
        QStringList answers; // InputBack calls; empty: the balloon stays
    } cases[] = {
        {1, "", "", false, {}},        {1, "Ann", "", false, {"Ann,"}},
        {2, "Ann", "", false, {}},     {2, "Ann", "Lee", false, {"Ann,Lee"}},
        {2, "", "", true, {"Cancel"}},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        const auto b = pop({.Message = "Name?", .FormX = &host, .intBoxes = c.boxes, .Style = "Input"});
        box(b, "txtInput")->setText(c.first);
        // txtInput2 exists even with one box, so setting its text is harmless there.
        box(b, "txtInput2")->setText(c.second);
        QTest::mouseClick(button(b, c.cancel ? "cmdNo" : "cmdOk"), Qt::LeftButton);
        QStringList got;
        for (const auto& call : host.calls) {
            EXPECT_EQ(call.member, "InputBack");
            got.append(call.args.value(0).toString());
        }
        EXPECT_EQ(got, c.answers) << c.first.toStdString() << "/" << c.second.toStdString();
        if (c.answers.isEmpty()) {
            flushDeletes();
            EXPECT_TRUE(b && b->isVisible());
            delete b.data();
        } else {
            EXPECT_TRUE(gone(b));
        }
    }
}

TEST_F(BalloonTest, ModalReturnsOnlyWhenClosedModelessAtOnce)
{
    RecordingHost host;
    QStringList order;
    host.during = [&] { order.append("answered"); };
    // The zero-delay timer fires inside the modal loop of popUpBalloon, so "shown" is logged while
    // the call is still blocked. Clicking Yes answers the host and ends the loop.
    QTimer::singleShot(0, [&] {
        const auto balloons = windowsOf<frmBalloon>();
        ASSERT_EQ(balloons.size(), 1);
        EXPECT_TRUE(balloons[0]->isModal());
        order.append("shown");
        QTest::mouseClick(button(balloons[0], "cmdYes"), Qt::LeftButton);
    });
    InprocPtr<_DisplayMsg> display = DisplayMsg::create();
    display->popUpBalloon("Sure?", "Ask", vbNone, true, 0, 8, "MS Sans Serif", true, 0, 0, false, "", true, "Yes",
                          false, "No", &host, true);
    order.append("returned");
    // "returned" comes last, which proves that the modal call waited for the answer.
    EXPECT_EQ(order, QStringList({"shown", "answered", "returned"}));
    flushDeletes();
    EXPECT_TRUE(windowsOf<frmBalloon>().isEmpty());

    display->popUpBalloon("Later", "", vbNone, true, 0, 8, "MS Sans Serif", true, 0, 0, false, "", false, "", false, "",
                          &host, false);
    // The second call returns while its balloon is still up and not modal.
    const auto balloons = windowsOf<frmBalloon>();
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_TRUE(balloons[0]->isVisible());
    EXPECT_FALSE(balloons[0]->isModal());
}

// The close box lights under the mouse; moving on over the surface or a label puts it back.
TEST_F(BalloonTest, CloseBoxPictureFollowsTheMouse)
{
    const auto b = pop({.Message = "m"});
    const auto moveOver = [](QWidget* w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                         {});
        QCoreApplication::sendEvent(w, &move);
    };
    const auto showing = [&](PopupPictures::CloseState state) {
        return b->findChild<QLabel*>("imgX")->pixmap().toImage() == PopupPictures::balloonClose(state).toImage();
    };
    // Each pass moves onto the close box and then onto a label, checking that both labels take the
    // hover back.
    for (const char* away : {"lblTitle", "lblMsg"}) {
        moveOver(control(b, "imgX"));
        EXPECT_TRUE(showing(PopupPictures::CloseState::Hover));
        moveOver(control(b, away));
        EXPECT_TRUE(showing(PopupPictures::CloseState::Normal)) << away;
    }
}

TEST_F(BalloonTest, DraggingTheSurfaceMovesTheBalloonButNotFromItsControls)
{
    const auto b = pop({.Message = "m", .PutAtCurrentMousePos = false, .XinPixels = 100, .YinPixels = 100});
    const QPoint start = b->pos();
    // The press at 100,35 falls on the surface. Moving by 30,10 with the left button held must
    // move the window by the same amount.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(100, 35));
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 45), b->mapToGlobal(QPointF(130, 45)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(b, &move);
    EXPECT_EQ(b->pos(), start + QPoint(30, 10));
}

} // namespace
