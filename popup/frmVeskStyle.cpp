/*
 * Builds and runs a slide-in alert: the constructor lays out a face widget that paints an image, a
 * wrapped text label, an OK button and a close box. Display takes the next of eight stacking slots
 * from a global counter, puts the window at the bottom right of the screen, paints a gradient into
 * the face image and lets tmOpen grow the window upwards. Once it has risen, a timer counts ticks
 * until tmClose shrinks it downwards and unloads it. Clicks on the text ask the host's MsgBack
 * whether to close; OK and the close box end it early. The flag m_done, set when closing begins,
 * makes later ticks and clicks do nothing.
 */
#include "frmVeskStyle.h"

#include "AnimateWindow.h"
#include "CGradient.h"
#include "Globals.h"
#include "PopupPictures.h"
#include "PopupScreen.h"
#include "Twips.h"
#include "WinColor.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

// The window's height in twips when it first appears; tmOpen grows it from here to the full
// height.
constexpr int StartHeight = 90;
// The close slide stops below this height, in twips.
constexpr int ClosedHeight = 121;

// The face keeps what was painted on it.
class Face : public QWidget
{
public:
    // Holds a reference to the alert's m_face, not a copy, so the gradient Display draws into it
    // later shows on the next update.
    Face(QWidget* parent, const QImage& image) : QWidget(parent), m_image(image) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
    }

private:
    // The owning alert's image; the face is a child of the alert, so it does not outlive the
    // image.
    const QImage& m_image;
};

} // namespace

frmVeskStyle::frmVeskStyle()
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    Globals::MakeTopMost(this);
    resize(px(2745), px(1740));

    // Filled white so the face shows white until Display draws the gradient into it.
    m_face = QImage(px(FaceWidth), px(FaceHeight), QImage::Format_RGB32);
    m_face.fill(Qt::white);
    picBackground = new Face(this, m_face);
    picBackground->setObjectName(QStringLiteral("picBackground"));
    picBackground->setGeometry(pxRect(0, 0, FaceWidth, FaceHeight));
    // Tracking is needed for MouseMove without a pressed button, which eventFilter uses to clear
    // the hover.
    picBackground->setMouseTracking(true);
    // Hover over the bare face reaches eventFilter here, where it clears the underline and the hot
    // close box.
    picBackground->installEventFilter(this);

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    lblAlert = new QLabel(QStringLiteral("Alert Message"), picBackground);
    lblAlert->setObjectName(QStringLiteral("lblAlert"));
    lblAlert->setTextFormat(Qt::PlainText);
    lblAlert->setWordWrap(true);
    lblAlert->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblAlert->setFont(font);
    lblAlert->setGeometry(pxRect(120, 300, 2415, 945));
    lblAlert->setMouseTracking(true);
    lblAlert->installEventFilter(this);
    setForeColor(0);

    cmdOk = makeButton(picBackground, "cmdOk", QStringLiteral("Ok"), 0x00FAC2A5);
    cmdOk->setGeometry(pxRect(960, 1350, 735, 255));
    cmdOk->setFont(font);
    connect(cmdOk, &QPushButton::clicked, this, &frmVeskStyle::cmdOk_Click);

    Image1 = new QLabel(picBackground);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(pxRect(2430, 30, 195, 180));
    // State 0 is the picture closePicture gives for no hover; eventFilter switches to 1 while the
    // mouse is over the box.
    setCloseBox(Image1);
    showClose(0);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);

    connect(&tmrAlert, &QTimer::timeout, this, &frmVeskStyle::tmrAlert_Timer);
}

frmVeskStyle::~frmVeskStyle() = default;

void frmVeskStyle::setForeColor(quint32 colour)
{
    QPalette palette = lblAlert->palette();
    palette.setColor(QPalette::WindowText, WinColor::toQColor(colour));
    lblAlert->setPalette(palette);
}

// m_frameHeight is measured in Display, so before Display this is the face height alone.
int frmVeskStyle::fullHeight() const
{
    return px(FaceHeight) + m_frameHeight;
}

// Sound is ignored. A negative Duration returns the error text before a slot is taken or anything
// is shown.
QString frmVeskStyle::Display(const QString& MessageText, qint32 Duration, qint16 Intervals, qint16 Sound)
{
    Q_UNUSED(Sound);
    if (Duration < 0) {
        return QStringLiteral("Invalid property value");
    }
    // The slot wraps after 8: a last slot of 8 gives 1, a last slot of 0 (none in use) gives 1
    // too. It is written back at once so the next alert stacks above this one.
    qint16 slot = qint16(Globals::lastAlertSlot() + 1);
    if (slot > 8) {
        slot = 1;
    }
    Globals::setLastAlertSlot(slot);
    m_slot = slot;

    lblAlert->setText(MessageText);
    m_intervals = Intervals;
    m_duration = Duration;
    // With Duration 0 the timer is never started, because tmOpen returns before starting it.
    tmrAlert.setInterval(Duration);

    const QSize screen = PopupScreen::current().fullScreenClient();
    // Outer minus inner size gives the border and title sizes, added so the whole frame fits the
    // stacking.
    const QSize frame = frameGeometry().size() - geometry().size();
    m_frameHeight = frame.height();
    const qint64 widthTw = FaceWidth + qint64(frame.width()) * Twips::TwipsPerPixelX;
    // Puts the window's right edge 200 twips in from the right of the screen; 64-bit arithmetic
    // keeps the twip products from overflowing.
    const qint64 leftTw = qint64(screen.width()) * Twips::TwipsPerPixelX - widthTw - 200;
    // Slot 1 starts just below the usable screen, each further slot one alert higher.
    const qint64 topTw = qint64(screen.height()) * Twips::TwipsPerPixelY -
                         (FaceHeight + qint64(m_frameHeight) * Twips::TwipsPerPixelY) * (m_slot - 1) + 200;
    // Starts StartHeight tall at the computed top; if TwipsPerPixelY were 15 on a 768-pixel
    // screen, slot 1 would start at 11520 + 200 twips, slot 2 (with no frame) 1695 twips higher.
    setGeometry(px(leftTw), px(topTw), px(widthTw), px(StartHeight));
    show();

    // Angle, Color1 and Color2 are read here, so they must be set before Display is called.
    m_gradient = std::make_unique<CGradient>();
    m_gradient->setAngle(float(Angle));
    m_gradient->setColor1(Color1);
    m_gradient->setColor2(Color2);
    m_gradient->Draw(m_face);
    picBackground->update();

    // Only an alert that waits for an answer has its OK button shown here.
    if (Duration == 0) {
        cmdOk->show();
    }
    // Blocks in the rise; an empty string means the alert was shown.
    tmOpen();
    return {};
}

void frmVeskStyle::tmOpen()
{
    // Read by Image1_Click: a waiting alert hidden while rising is left for this method to unload.
    m_opening = true;
    const int full = fullHeight();
    // The alert grows upwards a pixel at a time, the smallest step the window can take.
    const bool alive = AnimateWindow::run(this, [&] {
        // The rise also stops when closing has begun, so a click during the rise ends it early.
        if (m_done || height() >= full) {
            return false;
        }
        setGeometry(x(), y() - 1, width(), height() + 1);
        return true;
    });
    // When run returns false, nothing more of the window is touched.
    if (!alive) {
        return;
    }
    m_opening = false;
    // A click closed the alert during the rise; the close path has already taken over.
    if (m_done) {
        return;
    }
    if (m_duration == 0) {
        // Hidden by its close box while rising: nothing would ever close it.
        if (m_hiddenByUser) {
            unload();
        }
        return;
    }
    // The tick count starts only once the alert has fully risen.
    tmrAlert.start();
}

void frmVeskStyle::tmClose()
{
    // Set first so that ticks, clicks and a rise still in progress stop acting on the alert.
    m_done = true;
    tmrAlert.stop();
    const bool alive = AnimateWindow::run(this, [&] {
        // Shrinks a pixel at a time until the height is under ClosedHeight twips; at 15 twips per
        // pixel, 9 pixels (135) continue and 8 pixels (120) stop.
        if (height() * Twips::TwipsPerPixelY < ClosedHeight) {
            return false;
        }
        setGeometry(x(), y() + 1, width(), height() - 1);
        return true;
    });
    if (!alive) {
        return;
    }
    releaseSlot();
    unload();
}

void frmVeskStyle::aboutToUnload()
{
    // Stops the ticks and any animation step so none reaches a window being unloaded.
    m_done = true;
    tmrAlert.stop();
    m_gradient.reset();
}

QPixmap frmVeskStyle::closePicture(int state) const
{
    // State 1 is the hot picture shown while the mouse is over the box.
    return PopupPictures::alertClose(state == 1);
}

void frmVeskStyle::releaseSlot()
{
    // Only the newest alert gives its slot back, so the next one starts again from there.
    if (Globals::lastAlertSlot() == m_slot) {
        Globals::setLastAlertSlot(0);
    }
}

bool frmVeskStyle::callHost()
{
    // The host may change the second argument in place; it is read back after the call.
    QVariantList args{ItemData, true};
    if (callHostMember("MsgBack", args)) {
        return args.at(1).toBool();
    }
    // A host without MsgBack leaves the flag true, so the alert closes.
    return true;
}

void frmVeskStyle::tmrAlert_Timer()
{
    if (m_done) {
        return;
    }
    // With Duration 1000 and Intervals 5 the alert starts sinking about five seconds after it has
    // risen; Intervals of 0 or less close it at the first tick.
    ++m_ticks;
    if (m_ticks >= m_intervals) {
        tmrAlert.stop();
        tmClose();
    }
}

void frmVeskStyle::lblAlert_Click()
{
    if (m_done) {
        return;
    }
    // The host may delete the alert during the call or start its close; both are checked before
    // going on.
    const QPointer<frmVeskStyle> self(this);
    const bool flag = callHost();
    if (!self || m_done) {
        return;
    }
    // A false flag keeps the alert up and its ticks running.
    if (flag) {
        tmClose();
    }
}

void frmVeskStyle::cmdOk_Click()
{
    if (m_done) {
        return;
    }
    // Set before the host call so repeated clicks during it are ignored.
    m_done = true;
    const QPointer<frmVeskStyle> self(this);
    const bool flag = callHost();
    if (!self) {
        return;
    }
    releaseSlot();
    hide();
    if (flag) {
        // tmClose slides the hidden window and unloads it.
        tmClose();
    } else {
        // An OK alert has no ticks: kept, it would stay hidden for ever.
        unload();
    }
}

void frmVeskStyle::Image1_Click()
{
    if (m_done) {
        return;
    }
    releaseSlot();
    hide();
    // Read by tmOpen, which unloads a waiting alert hidden during the rise once the rise ends.
    m_hiddenByUser = true;
    // Ticking alerts are unloaded by their close slide; one waiting for OK would never be.
    if (m_duration == 0 && !m_opening) {
        unload();
    }
}

void frmVeskStyle::setUnderline(bool on)
{
    // Skips setting the font again on every mouse move when nothing changes.
    if (lblAlert->font().underline() == on) {
        return;
    }
    QFont font = lblAlert->font();
    font.setUnderline(on);
    lblAlert->setFont(font);
}

bool frmVeskStyle::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::Enter) {
        // A move over the text or the close box is kept from the face, which would take the hover back.
        if (watched == lblAlert) {
            setUnderline(true);
            return type == QEvent::MouseMove;
        } else if (watched == Image1) {
            showClose(1);
            return type == QEvent::MouseMove;
        } else if (watched == picBackground) {
            setUnderline(false);
            showClose(0);
        }
    } else if (type == QEvent::MouseButtonPress && (watched == lblAlert || watched == Image1)) {
        // Taken here, so that the release comes back to the same control.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    } else if (type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // A release outside the control cancels the click, as with a push button.
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            if (watched == lblAlert) {
                lblAlert_Click();
                return true;
            }
            if (watched == Image1) {
                Image1_Click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
