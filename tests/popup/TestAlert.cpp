/*
 * Tests the alert pop-up that DisplayMsg::DisplayAlert raises: its slot, risen geometry and
 * colours, closing after its ticks, the MsgBack answers to hosts of several shapes, hover
 * feedback, the close box's contrast and the library's live-object count. Each case runs on
 * PopupTest's FixedScreen with a pacer that only processes events, so slides finish at once and
 * DisplayAlert returns after the alert has risen. The show helper finds the new window by
 * comparing top-level windows before and after the call. Globals::lastAlertSlot, the counter of
 * the newest slot, is shared by every alert, and several cases reset it themselves so the next
 * case starts again at slot 1.
 */
#include "DisplayMsg.h"
#include "PopupPictures.h"
#include "PopupTestSupport.h"
#include "frmVeskStyle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

class AlertTest : public PopupTest
{
protected:
    // Each test gets a fresh DisplayMsg object. TheLibraryMayUnload... relies on it being the only
    // live object when the test starts.
    InprocPtr<_DisplayMsg> display = DisplayMsg::create();

    // Shows an alert through the public class and hands back its window.
    QPointer<frmVeskStyle> show(QObject* host, qint32 duration, qint16 intervals = 0,
                                const QVariant& item = QStringLiteral("M42"))
    {
        // Windows left open by earlier calls are recorded so that only the window this call
        // created is returned.
        const QList<frmVeskStyle*> before = windowsOf<frmVeskStyle>();
        // An empty string means success. Any error text, such as "Invalid property value", fails
        // the expectation, and show then returns null because no new window exists.
        EXPECT_EQ(display->DisplayAlert(host, QStringLiteral("New message"), duration, intervals, 0, item), QString());
        for (frmVeskStyle* alert : windowsOf<frmVeskStyle>()) {
            if (!before.contains(alert)) {
                return alert;
            }
        }
        // Null is returned when no new alert window appeared.
        return nullptr;
    }

    static void clickText(frmVeskStyle* alert)
    {
        QTest::mouseClick(alert->findChild<QLabel*>("lblAlert"), Qt::LeftButton);
    }
    static void clickOk(frmVeskStyle* alert)
    {
        QTest::mouseClick(alert->findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
    }
    static void clickClose(frmVeskStyle* alert)
    {
        // The close box is the QLabel "Image1", a picture rather than a button.
        QTest::mouseClick(alert->findChild<QLabel*>("Image1"), Qt::LeftButton);
    }
    static bool gone(const QPointer<frmVeskStyle>& alert)
    {
        // QPointer turns null once the window is deleted, so this waits for the deferred delete,
        // for up to waitFor's default of 60 seconds.
        return waitFor([&] { return alert.isNull(); });
    }
};

// Risen alert in slot n on the 1024 by 738 full-screen client area, in pixels.
QRect risenAt(int slot)
{
    // The top is worked in twips, 15 per pixel, and cut to whole pixels by integer division. Slot
    // 1 gives (11070 + 200) / 15 = 751, so the top is 751 + 6 - 113 = 644. Each further slot lifts
    // the alert by 1695 twips, 113 pixels: slot 2 gives 9575 / 15 = 638 and a top of 531.
    const int startTop = (738 * 15 - 1695 * (slot - 1) + 200) / 15;
    return {829, startTop + 6 - 113, 181, 113};
}

TEST_F(AlertTest, DefaultsRiseBlueToWhiteWithBlackTextAndCloseAfterOneTick)
{
    const QPointer<frmVeskStyle> alert = show(nullptr, 20);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->slot(), 1);
    // The geometry is checked after show returns, so it is the end of the rise, not a point during
    // the slide.
    EXPECT_EQ(alert->geometry(), risenAt(1));
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(alert->findChild<QPushButton*>("cmdOk")->isVisible());
    auto* text = alert->findChild<QLabel*>("lblAlert");
    EXPECT_EQ(text->text(), "New message");
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(Qt::black));

    // Angle -100: the first colour (&HFF953D, blue) at the top, white at the bottom.
    const QImage face = alert->grab().toImage();
    // Column 90 is sampled one pixel inside the top and bottom edges of the 113-pixel face.
    const QColor top = face.pixelColor(90, 1);
    const QColor bottom = face.pixelColor(90, 111);
    // The colours are compared by margins between channels rather than exact values, so the
    // gradient's rounding cannot break the test.
    EXPECT_GT(top.blue(), top.red() + 100);
    EXPECT_GT(bottom.red(), top.red() + 100);
    EXPECT_GT(bottom.green(), top.green() + 50);

    EXPECT_TRUE(gone(alert));
    // This alert was the newest one, so its closing sets the slot counter back to 0.
    EXPECT_EQ(Globals::lastAlertSlot(), 0);
}

TEST_F(AlertTest, ClosesAfterItsIntervalsTicks)
{
    // The tick count is read while the close slide runs, the last moment the alert exists.
    int ticksAtClose = -1;
    // The pacer runs on every slide step. Reading ticks() while isClosing() holds captures the
    // final count just before the window is deleted.
    AnimateWindow::setPacer([&](int) {
        for (const frmVeskStyle* alert : windowsOf<frmVeskStyle>()) {
            if (alert->isClosing()) {
                ticksAtClose = alert->ticks();
            }
        }
        QCoreApplication::processEvents();
    });
    const struct
    {
        qint16 intervals;
        int ticks;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        ticksAtClose = -1;
        // A duration of 5 keeps each tick short, so the three cases finish quickly.
        const QPointer<frmVeskStyle> alert = show(nullptr, 5, c.intervals);
        ASSERT_TRUE(alert);
        EXPECT_TRUE(gone(alert));
        EXPECT_EQ(ticksAtClose, c.ticks) << c.intervals;
    }
}

TEST_F(AlertTest, ANegativeDurationIsReportedAndNothingIsShown)
{
    EXPECT_EQ(display->DisplayAlert(nullptr, "x", -1), "Invalid property value");
    // The deferred deletes are flushed so that a window created and then discarded by the failed
    // call would not be counted as open.
    flushDeletes();
    EXPECT_TRUE(windowsOf<frmVeskStyle>().isEmpty());
    EXPECT_EQ(Globals::lastAlertSlot(), 0);
}

TEST_F(AlertTest, ThreeAlertsStackAndTheNextAfterTheNewestClosedTakesSlotOne)
{
    QList<QPointer<frmVeskStyle>> alerts;
    for (int i = 1; i <= 3; ++i) {
        alerts.append(show(nullptr, 0));
        ASSERT_TRUE(alerts.last());
        EXPECT_EQ(alerts.last()->slot(), i);
        EXPECT_EQ(alerts.last()->geometry(), risenAt(i));
    }
    // alerts[2] holds slot 3, the newest slot, so closing it frees the counter. The next alert
    // therefore starts again at slot 1, on top of alerts[0].
    clickOk(alerts[2]);
    EXPECT_TRUE(gone(alerts[2]));
    const QPointer<frmVeskStyle> next = show(nullptr, 0);
    EXPECT_EQ(next->slot(), 1);
    EXPECT_EQ(next->geometry(), alerts[0]->geometry());

    // An older alert going does not free the counter.
    clickOk(alerts[1]);
    EXPECT_TRUE(gone(alerts[1]));
    EXPECT_EQ(show(nullptr, 0)->slot(), 2);
}

TEST_F(AlertTest, TheNinthAlertCoversTheFirst)
{
    QList<QPointer<frmVeskStyle>> alerts;
    // Slots run from 1 to 8, so the ninth alert wraps round to slot 1. It lies over the first
    // alert, which is still shown.
    for (int i = 0; i < 9; ++i) {
        alerts.append(show(nullptr, 0));
    }
    EXPECT_EQ(alerts[7]->slot(), 8);
    EXPECT_EQ(alerts[8]->slot(), 1);
    EXPECT_EQ(alerts[8]->geometry(), alerts[0]->geometry());
    EXPECT_TRUE(alerts[0]->isVisible());
}

TEST_F(AlertTest, DurationZeroWaitsWithOkAndNoTicks)
{
    const QPointer<frmVeskStyle> alert = show(nullptr, 0);
    EXPECT_TRUE(alert->findChild<QPushButton*>("cmdOk")->isVisible());
    // With duration 0 there is no tick timer, so 50 ms later the alert still exists with zero
    // ticks and waits for its OK button.
    QTest::qWait(50);
    EXPECT_TRUE(alert);
    EXPECT_EQ(alert->ticks(), 0);
    EXPECT_FALSE(alert->isClosing());
}

// The answers of an alert: who is called with what, and whether it goes.
TEST_F(AlertTest, AnswersCallTheHostAndCloseWhileTheFlagStaysTrue)
{
    enum Answer
    {
        Text,
        Ok,
        CloseBox
    };
    const struct
    {
        Answer answer;
        std::optional<bool> hostSets;
        bool called;
        bool closes;
    } cases[] = {
        {Text, std::nullopt, true, true},      {Text, false, true, false},
        {Ok, std::nullopt, true, true},        {Ok, false, true, true},
        {CloseBox, std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        host.answer = c.hostSets;
        const QPointer<frmVeskStyle> alert = show(&host, 0, 0, QStringLiteral("P7"));
        ASSERT_TRUE(alert);
        c.answer == Text ? clickText(alert) : c.answer == Ok ? clickOk(alert) : clickClose(alert);
        if (c.answer != Text) {
            // OK and the close box hide the alert at once, before any slide or deferred delete, so
            // the window is either gone or invisible.
            EXPECT_TRUE(!alert || !alert->isVisible()) << c.answer; // gone from the screen at once
        }
        ASSERT_EQ(host.calls.size(), c.called ? 1 : 0) << c.answer;
        if (c.called) {
            EXPECT_EQ(host.calls[0].member, "MsgBack");
            // The flag is recorded as it arrives, true, before RecordingHost overwrites it with
            // `answer`.
            EXPECT_EQ(host.calls[0].args, QVariantList({QStringLiteral("P7"), true}));
        }
        if (c.closes) {
            EXPECT_TRUE(gone(alert)) << c.answer;
            EXPECT_EQ(Globals::lastAlertSlot(), 0);
        } else {
            QTest::qWait(20);
            EXPECT_TRUE(alert && alert->isVisible() && !alert->isClosing());
            // The alert the host kept is removed by hand, and the counter is reset so that the
            // next case again starts at slot 1.
            delete alert.data();
            Globals::setLastAlertSlot(0);
        }
    }
}

TEST_F(AlertTest, AHostThatKeepsTheAlertLeavesItTicking)
{
    RecordingHost host;
    host.answer = false;
    // A thousand intervals keep the alert ticking far longer than this test waits.
    const QPointer<frmVeskStyle> alert = show(&host, 5, 1000);
    clickText(alert);
    ASSERT_EQ(host.calls.size(), 1);
    const int ticks = alert->ticks();
    // Three more ticks after the click show that the host's false answer stopped the close but not
    // the timer.
    ASSERT_TRUE(waitFor([&] { return alert->ticks() > ticks + 2; }));
    EXPECT_FALSE(alert->isClosing());
}

// A host that cannot take MsgBack is ignored and the alert closes as if the flag stayed True.
TEST_F(AlertTest, HostsThatCannotAnswerAreIgnored)
{
    struct Case
    {
        const char* name;
        std::function<QObject*()> make;
    };
    // This host is deleted after the alert is shown but before it is clicked. The QPointer
    // confirms that the deletion really happened.
    auto* gone_ = new QObject;
    const QPointer<QObject> destroyed(gone_);
    const Case cases[] = {
        {"no host", [] { return nullptr; }},
        {"no member", [] { return new QObject; }},
        {"throws", [] { return new ThrowingHost; }},
        {"destroyed", [&] { return gone_; }},
    };
    for (const auto& c : cases) {
        QObject* host = c.make();
        const QPointer<frmVeskStyle> alert = show(host, 0);
        // Deleting only this host between show and click tests a host destroyed while its alert is
        // still up.
        if (host == gone_) {
            delete gone_;
            ASSERT_TRUE(destroyed.isNull());
        }
        clickText(alert);
        EXPECT_TRUE(gone(alert)) << c.name;
        // The destroyed host must not be deleted a second time. For the "no host" case, deleting
        // nullptr does nothing.
        if (host != gone_) {
            delete host;
        }
    }
}

TEST_F(AlertTest, TheTickerLikeHostGetsItemAndFlagAndTheAlertCloses)
{
    TwoArgumentHost host;
    const QPointer<frmVeskStyle> alert = show(&host, 0, 0, QStringLiteral("M5"));
    // TwoArgumentHost never writes the flag, so it stays true and the alert closes.
    clickOk(alert);
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].args, QVariantList({QStringLiteral("M5"), true}));
    EXPECT_TRUE(gone(alert));
}

TEST_F(AlertTest, HiddenByItsCloseBoxATickingAlertStillClosesByItsTicks)
{
    // Four intervals of 5 ms give the timer work left after the close box has hidden the window.
    const QPointer<frmVeskStyle> alert = show(nullptr, 5, 4);
    clickClose(alert);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(gone(alert));
}

TEST_F(AlertTest, AClickWhileRisingReachesTheHostAndEndsTheSlide)
{
    RecordingHost host;
    int steps = 0;
    QPointer<frmVeskStyle> rising;
    AnimateWindow::setPacer([&](int) {
        // The tenth pacer call falls inside the rising slide, so the click lands while the alert
        // is still moving.
        if (++steps == 10) {
            rising = windowsOf<frmVeskStyle>().value(0);
            clickText(rising);
        }
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(display->DisplayAlert(&host, "x", 0), QString());
    // The host was called before DisplayAlert returned, which shows that the click was handled
    // during the slide.
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(gone(rising));
    // The limit of 40 steps shows that the click ended the slide early rather than letting it run
    // its full length.
    EXPECT_LT(steps, 40);
}

// Hovering the text underlines it and the close box shows its hover picture; the rest of the face
// takes both back.
TEST_F(AlertTest, HoverUnderlinesTheTextAndLightsTheCloseBox)
{
    const QPointer<frmVeskStyle> alert = show(nullptr, 0);
    ASSERT_TRUE(alert);
    auto* text = alert->findChild<QLabel*>("lblAlert");
    auto* closeBox = alert->findChild<QLabel*>("Image1");
    // A synthetic move sent straight to the widget at 3,3 stands in for the real cursor, which
    // tests cannot move reliably.
    const auto moveOver = [](QWidget* w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                         {});
        QCoreApplication::sendEvent(w, &move);
    };
    // The pixmaps are compared as images, because QPixmap has no equality operator.
    const auto hoverShown = [&] { return closeBox->pixmap().toImage() == PopupPictures::alertClose(true).toImage(); };
    const struct
    {
        const char* over;
        bool underlined;
        bool closeHover;
    } steps[] = {
        {"lblAlert", true, false},
        {"picBackground", false, false},
        {"Image1", false, true},
        {"picBackground", false, false},
    };
    for (const auto& s : steps) {
        moveOver(alert->findChild<QWidget*>(s.over));
        EXPECT_EQ(text->font().underline(), s.underlined) << s.over;
        EXPECT_EQ(hoverShown(), s.closeHover) << s.over;
    }
}

// Computes the relative luminance of sRGB, as defined by WCAG: each channel is made linear and
// then weighted. White gives 1 and black gives 0.
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The strongest contrast between the picture, laid on a plain background, and that background.
double strongestContrast(const QPixmap& picture, const QColor& background)
{
    // The picture is painted over a solid fill, so its transparent pixels take the background
    // colour.
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter(&image).drawPixmap(0, 0, picture);
    const double under = luminance(background.rgb());
    // The ratio starts at 1, the value for identical colours, so a picture that vanishes into the
    // background scores 1. The largest possible value is 21, for white on black: 1.05 / 0.05.
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double over = luminance(image.pixel(x, y));
            strongest = std::max(strongest, (std::max(over, under) + 0.05) / (std::min(over, under) + 0.05));
        }
    }
    return strongest;
}

// The close box must stand out on the ticker's dark alert colours as well as on the painter's light defaults.
TEST(AlertCloseBox, StandsOutOnDarkAndLightAlerts)
{
    const struct
    {
        const char* name;
        QColor colour;
    } backgrounds[] = {
        {"the ticker's first colour", QColor(0x32, 0x00, 0x1A)},
        {"the ticker's second colour", QColor(0x63, 0x00, 0x31)},
        {"the painter's first default", QColor(0xD0, 0xFF, 0xFF)},
        {"white", Qt::white},
    };
    for (const auto& b : backgrounds) {
        for (const bool hover : {false, true}) {
            // 4.5 is the WCAG AA contrast ratio for normal text. It must hold in both the normal
            // and the hover picture on every background.
            EXPECT_GE(strongestContrast(PopupPictures::alertClose(hover), b.colour), 4.5)
                << b.name << (hover ? ", hover" : ", normal");
        }
    }
}

TEST_F(AlertTest, TheLibraryMayUnloadOnlyWhenNoObjectOrWindowIsLeft)
{
    // The fixture's DisplayMsg is the one live object at the start.
    ASSERT_EQ(Globals::liveObjects(), 1); // the fixture's object
    QPointer<frmVeskStyle> alert = show(nullptr, 5);
    // With the DisplayMsg released, the alert window alone keeps the count above zero until it
    // closes.
    display.reset();
    EXPECT_GT(Globals::liveObjects(), 0);
    EXPECT_TRUE(gone(alert));
    EXPECT_EQ(Globals::liveObjects(), 0);
}

} // namespace
