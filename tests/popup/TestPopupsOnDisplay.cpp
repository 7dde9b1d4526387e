// The pop-ups on a real X display, read back from the server: what the screen shows around the
// balloon, and what a task bar reads from the pop-up windows.
#include "DisplayMsg.h"
#include "PopupTestSupport.h"
#include "XDisplay.h"
#include "frmBalloon.h"
#include "frmVeskStyle.h"

namespace {

constexpr QRgb Backdrop = 0xff00ff00;

class PopupsOnDisplay : public PopupTest
{
protected:
    XDisplay x;

    // A plain green window over the fixed screen, so the screen shows green wherever no pop-up is.
    std::unique_ptr<QWidget> backdrop()
    {
        auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(Backdrop));
        w->setPalette(palette);
        w->setAutoFillBackground(true);
        w->setGeometry(0, 0, 1024, 768);
        w->show();
        EXPECT_TRUE(waitFor([&] { return x.image(QRect(5, 5, 1, 1)).pixel(0, 0) == Backdrop; }));
        return w;
    }
};

TEST_F(PopupsOnDisplay, TheBalloonCoversItsBodyAndTailAndNothingAroundThem)
{
    ASSERT_TRUE(x.ok());
    const auto under = backdrop();
    screen->cursor = QPoint(300, 200);
    const QPointer<frmBalloon> balloon = frmBalloon::popUpBalloon({.Message = "The line on this game has moved.",
                                                                   .title = "Line move",
                                                                   .Icon = vbInformation,
                                                                   .Button2 = true,
                                                                   .Caption2 = "Yes",
                                                                   .Caption3 = "No",
                                                                   .vbMod = false});
    ASSERT_TRUE(balloon);
    const QRect place = balloon->geometry();
    ASSERT_EQ(place.topLeft(), QPoint(300 - 16, 200)) << "the tail's tip on the pointer";
    const QRegion shape = balloon->mask();
    const QPoint middle(place.width() / 2, place.height() / 2);
    ASSERT_TRUE(shape.contains(middle));
    ASSERT_TRUE(waitFor([&] { return x.image(QRect(place.topLeft() + middle, QSize(1, 1))).pixel(0, 0) != Backdrop; }));

    const QImage shown = x.image(place);
    ASSERT_EQ(shown.size(), place.size());
    int strayOutside = 0, missingInside = 0;
    QPoint firstStray(-1, -1);
    for (int y = 0; y < place.height(); ++y) {
        for (int xx = 0; xx < place.width(); ++xx) {
            const bool green = shown.pixel(xx, y) == Backdrop;
            if (shape.contains(QPoint(xx, y))) {
                missingInside += green;
            } else if (!green) {
                if (strayOutside++ == 0) {
                    firstStray = QPoint(xx, y);
                }
            }
        }
    }
    // Beside the tail and round the corners the screen beneath shows; the body and tail are drawn.
    EXPECT_EQ(strayOutside, 0) << "first at " << firstStray.x() << "," << firstStray.y();
    EXPECT_EQ(missingInside, 0);
    delete balloon;
}

// Neither kind of pop-up is a task: both carry the skip states, get them back when shown again
// after a window manager dropped them on the hide, and do not stay minimised.
TEST_F(PopupsOnDisplay, AlertsAndBalloonsStayOutOfTheTaskBar)
{
    ASSERT_TRUE(x.ok());
    InprocPtr<_DisplayMsg> display = DisplayMsg::create();
    ASSERT_EQ(display->DisplayAlert(nullptr, QStringLiteral("A new message"), 0), QString());
    const QPointer<frmBalloon> balloon = frmBalloon::popUpBalloon({.Message = "A message", .vbMod = false});
    ASSERT_TRUE(balloon);
    const auto alerts = windowsOf<frmVeskStyle>();
    ASSERT_EQ(alerts.size(), 1);
    const QList<QWidget*> popups{alerts[0], balloon.data()};
    for (QWidget* popup : popups) {
        SCOPED_TRACE(popup->metaObject()->className());
        ASSERT_TRUE(waitFor([&] { return popup->isVisible(); }));
        const auto states = [&] { return x.atoms(xcb_window_t(popup->winId()), "_NET_WM_STATE"); };
        EXPECT_TRUE(states().contains("_NET_WM_STATE_SKIP_TASKBAR")) << states().join(' ').toStdString();
        EXPECT_TRUE(states().contains("_NET_WM_STATE_SKIP_PAGER")) << states().join(' ').toStdString();
        EXPECT_TRUE(states().contains("_NET_WM_STATE_ABOVE")) << "Qt's own state is kept";
        EXPECT_EQ(x.notFixedFrame(xcb_window_t(popup->winId())).toStdString(), "");

        popup->hide();
        XDisplay wm;
        xcb_delete_property(wm.connection(), xcb_window_t(popup->winId()), wm.atom("_NET_WM_STATE"));
        wm.sync();
        popup->show();
        EXPECT_TRUE(states().contains("_NET_WM_STATE_SKIP_TASKBAR")) << states().join(' ').toStdString();

        // Minimised by a window manager, it would have no way back: it comes back by itself.
        popup->setWindowState(Qt::WindowMinimized);
        EXPECT_TRUE(waitFor([&] { return !popup->isMinimized() && popup->isVisible(); }));
    }
    delete balloon;
}

} // namespace
