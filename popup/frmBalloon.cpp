/*
 * Builds the balloon pop-up: a frameless window clipped to a rounded shape with a tail at its top
 * left, outlined in black. Layout is worked in twips: put stores each control's twips place in
 * m_places and sets its pixel geometry, and later steps read those places back. Every change of
 * m_width or m_height runs Form_Resize, which redoes the size, close-box place, mask and outline.
 * popUpBalloon creates the balloon, lays it out with build, places it with place and shows it with
 * showBalloon. Buttons, close box and timer all answer through answer, which calls the host's
 * MsgBack or InputBack and then unloads.
 */
#include "frmBalloon.h"

#include "Globals.h"
#include "PopupPictures.h"
#include "PopupScreen.h"
#include "Twips.h"
#include "WinColor.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <cmath>

namespace {

// Used both for the window and for every button face, so buttons sit on the same colour as the
// balloon.
constexpr quint32 BackColour = 0x00E1FFFF;

QRect toPixels(const TwRect& r)
{
    return PopupWindow::pxRect(r.left, r.top, r.width, r.height);
}

// Right and bottom exclusive, as the shape is written down.
QRect edges(int left, int top, int right, int bottom)
{
    // For example, edges(16, 0, 17, 1) is the single pixel at 16,0.
    return {left, top, right - left, bottom - top};
}

QLineEdit* makeTextBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->hide();
    return box;
}

} // namespace

frmBalloon::frmBalloon()
{
    // Closing therefore hides without deleting; deletion is left to unload.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WinColor::toQColor(BackColour));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setFont(font);
    font.setBold(true);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setFont(font);
    // Their moves reach the surface, which shows the close box's normal picture.
    lblMsg->setMouseTracking(true);
    lblTitle->setMouseTracking(true);
    // Places are in twips; the recorded values are what build and Form_Resize later read back and
    // move.
    put(lblTitle, {420, 450, 585, 195});
    put(lblMsg, {360, 720, 480, 195});

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    put(imgIcon, {120, 420, 240, 240});

    cmdOk = makeButton(this, "cmdOk", QStringLiteral("Ok"), BackColour);
    cmdYes = makeButton(this, "cmdYes", QStringLiteral("Yes"), BackColour);
    cmdNo = makeButton(this, "cmdNo", QStringLiteral("No"), BackColour);
    put(cmdOk, {2400, 1320, 855, 285});
    put(cmdYes, {2400, 960, 855, 285});
    put(cmdNo, {2400, 1680, 855, 285});
    connect(cmdOk, &QPushButton::clicked, this, &frmBalloon::cmdOk_Click);
    connect(cmdYes, &QPushButton::clicked, this, &frmBalloon::cmdYes_Click);
    connect(cmdNo, &QPushButton::clicked, this, &frmBalloon::cmdNo_Click);

    txtInput = makeTextBox(this, "txtInput");
    txtInput2 = makeTextBox(this, "txtInput2");
    put(txtInput, {240, 1080, 1815, 285});
    put(txtInput2, {240, 1440, 1815, 285});

    imgX = new QLabel(this);
    imgX->setObjectName(QStringLiteral("imgX"));
    imgX->setMouseTracking(true);
    imgX->installEventFilter(this);
    put(imgX, {2520, 360, 270, 270});
    setCloseBox(imgX);
    // The close box gets its normal picture before it is hidden; build decides whether it shows.
    showClose(0);
    imgX->hide();

    m_autoClose.setSingleShot(true);
    connect(&m_autoClose, &QTimer::timeout, this, &frmBalloon::Timer1_Timer);

    // The starting size comes from the default m_width and m_height; Form_Resize then applies the
    // minimum width and the shape.
    resize(px(m_width), px(m_height));
    Form_Resize();
}

frmBalloon::~frmBalloon() = default;

QPointer<frmBalloon> frmBalloon::popUpBalloon(const BalloonRequest& request)
{
    QPointer<frmBalloon> balloon = new frmBalloon();
    if (balloon->build(request)) {
        // A zero X or Y also means at the mouse, so a tail at pixel 0 on either axis cannot be
        // requested.
        const bool atMouse = request.PutAtCurrentMousePos || request.XinPixels == 0 || request.YinPixels == 0;
        balloon->place(atMouse, request.XinPixels, request.YinPixels);
    } else {
        // Shown anyway, at the mouse, with the layout done so far.
        balloon->m_layoutFailed = true;
        // The failure flag is set and the balloon placed at the mouse, since a failed build may
        // stop before the tail position matters.
        balloon->place(true, 0, 0);
    }
    // When modal this returns only after the balloon has gone, so the returned pointer may then be
    // null.
    balloon->showBalloon(request.FormX, request.vbMod);
    return balloon;
}

bool frmBalloon::build(const BalloonRequest& r)
{
    setHost(r.FormX);
    stStyle = r.Style;

    QString title = r.title.isEmpty() ? QStringLiteral("Popup") : r.title;
    // The five spaces widen the title label when it is autosized below.
    title += QStringLiteral("     ");
    lblMsg->setText(r.Message);
    // A non-positive size fails after the message text is set but before fonts and title, so the
    // failed balloon keeps its default fonts.
    if (r.fontSize <= 0) {
        return false;
    }
    QFont font(r.fontFace);
    font.setPointSize(r.fontSize);
    lblMsg->setFont(font);
    font.setBold(true);
    lblTitle->setFont(font);
    lblTitle->setText(title);
    // autoSize keeps the label's stored left and top and replaces only its size with the text's
    // measured size.
    autoSize(lblMsg, m_places.value(lblMsg).left, m_places.value(lblMsg).top);

    // A value outside the four known ones shows no icon, as none does.
    const QPixmap icon = PopupPictures::icon(r.Icon);
    const bool hasIcon = !icon.isNull();
    imgIcon->setPixmap(icon);
    // The exclamation icon sits 60 twips higher than the others.
    put(imgIcon, {120, r.Icon == vbExclamation ? 360 : 420, 240, 240});
    imgIcon->setVisible(hasIcon);
    // The title starts beside the icon at 480 twips, or at 120 when there is no icon.
    autoSize(lblTitle, hasIcon ? 480 : 120, m_places.value(lblTitle).top);

    const TwRect titleRect = m_places.value(lblTitle);
    const TwRect msg = m_places.value(lblMsg);
    // For example, a title ending at 1500 and a message ending at 1200 give a width of 1740, which
    // Form_Resize may still raise to MinimumWidth.
    setWidthTw(std::max(titleRect.right(), msg.right()) + 240);
    setHeightTw(msg.bottom() + 180);
    ItemData = r.ItemData;

    if (stStyle == QLatin1String("Input")) {
        // Input style widens the balloon by the Ok button's width to make room for the button
        // column.
        setWidthTw(m_width + m_places.value(cmdOk).width);
        cmdNo->setText(QStringLiteral("Cancel"));
        // Only a request for two boxes shows the second one.
        txtInput2->setVisible(r.intBoxes == 2);
        txtInput->setVisible(true);
        // With a width of 3000, the box is 2570 wide starting at 240, and the buttons' left edge
        // below is 1950.
        TwRect box{240, msg.bottom() + 100, m_width - 430, m_places.value(txtInput).height};
        put(txtInput, box);
        setHeightTw(box.top + 450);
        const int buttonLeft = m_width - 1050;
        put(cmdOk, {buttonLeft, 480, m_places.value(cmdOk).width, m_places.value(cmdOk).height});
        put(cmdNo, {buttonLeft, 840, m_places.value(cmdNo).width, m_places.value(cmdNo).height});
        cmdOk->setVisible(true);
        cmdNo->setVisible(true);
        // The second box keeps its earlier top unless two boxes are asked for, then sits 430 below
        // the first; it is placed either way so its width follows the first box.
        TwRect box2{240, m_places.value(txtInput2).top, box.width, box.height};
        if (r.intBoxes == 2) {
            box2.top = box.top + 430;
            setHeightTw(box2.top + 420);
        }
        put(txtInput2, box2);
    } else if (stStyle == QLatin1String("Balloon")) {
        cmdOk->setText(r.Caption1);
        cmdYes->setText(r.Caption2);
        cmdNo->setText(r.Caption3);
        imgX->setVisible(r.showClose);
        // A negative time fails after the captions and close box are set, so the failed balloon
        // keeps those.
        if (r.autoCloseTime < 0) {
            return false;
        }
        // In full integers: 33 seconds and more work.
        if (r.autoCloseTime > 0) {
            m_autoClose.start(int(r.autoCloseTime) * 1000);
        }
        // Button1 shows Ok only, Button2 shows Yes and No, and Button3 shows all three.
        cmdOk->setVisible(r.Button1 || r.Button3);
        cmdYes->setVisible(r.Button2 || r.Button3);
        cmdNo->setVisible(r.Button2 || r.Button3);
        if (r.Button1 || r.Button2 || r.Button3) {
            // The 600 extra twips make the button row, whose top is 570 above the new bottom.
            setHeightTw(m_height + 600);
        }
        const int top = m_height - 570;
        const auto at = [&](QPushButton* button, int centre) {
            const TwRect old = m_places.value(button);
            put(button, {centre - old.width / 2, top, old.width, old.height});
        };
        // Ok is centred, Yes at a quarter and No at three quarters; for a width of 3600, Ok's left
        // is 1800 - 855 / 2 = 1373.
        at(cmdOk, m_width / 2);
        at(cmdYes, m_width / 4);
        at(cmdNo, m_width / 4 * 3);
    }
    return true;
}

void frmBalloon::place(bool atMouse, int x, int y)
{
    const PopupScreen& screen = PopupScreen::current();
    const QPoint tail = atMouse ? screen.cursorPos() : QPoint(x, y);
    // Placed in the own coordinates of the screen holding the tail, which need not start at 0,0.
    const QRect area = screen.screenGeometry(tail);
    // Twips in full integers: no 16-bit limit on large screens.
    const qint64 screenWidth = qint64(area.width()) * Twips::TwipsPerPixelX;
    const qint64 screenHeight = qint64(area.height()) * Twips::TwipsPerPixelY;
    const qint64 tailX = qint64(tail.x() - area.x()) * Twips::TwipsPerPixelX;
    const qint64 tailY = qint64(tail.y() - area.y()) * Twips::TwipsPerPixelY;
    // The tail's tip is 16 pixels in from the left edge.
    const qint64 left = tailX - 240 + m_width <= screenWidth - 50 ? tailX - 240 : screenWidth - m_width - 50;
    // The bottom keeps 420 twips clear of the screen's bottom; otherwise the balloon moves up just
    // enough.
    const qint64 top = tailY + m_height <= screenHeight - 420 ? tailY : screenHeight - m_height - 420;
    // px turns the twips offsets back into pixels, added to the screen's own origin.
    move(area.topLeft() + QPoint(px(left), px(top)));
}

void frmBalloon::showBalloon(QObject* FormX, bool vbMod)
{
    // Non-modal balloons return at once, and the caller keeps control.
    if (!vbMod) {
        show();
        return;
    }
    if (auto* owner = qobject_cast<QWidget*>(FormX)) {
        // Reparenting to the host's top window keeps the current flags, so the balloon stays a
        // frameless tool window over its owner.
        setParent(owner->window(), windowFlags());
    }
    setWindowModality(Qt::ApplicationModal);
    const QPointer<frmBalloon> self(this);
    QEventLoop loop;
    // The loop ends on unload or on destruction; the check before exec skips waiting if the
    // balloon already went while being shown.
    connect(this, &frmBalloon::unloaded, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    if (self && !isUnloaded()) {
        loop.exec();
    }
}

void frmBalloon::put(QWidget* control, const TwRect& place)
{
    m_places.insert(control, place);
    control->setGeometry(toPixels(place));
}

void frmBalloon::autoSize(QLabel* label, int left, int top)
{
    const QSize size = QFontMetrics(label->font()).size(0, label->text());
    put(label, {left, top, size.width() * Twips::TwipsPerPixelX, size.height() * Twips::TwipsPerPixelY});
}

void frmBalloon::setWidthTw(int width)
{
    m_width = width;
    Form_Resize();
}

void frmBalloon::setHeightTw(int height)
{
    m_height = height;
    Form_Resize();
}

void frmBalloon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a size that did not come from m_width and m_height, such as one set by the window
    // system, is taken back into twips; this stops Form_Resize's own resize from looping.
    if (size() != QSize(px(m_width), px(m_height))) {
        m_width = width() * Twips::TwipsPerPixelX;
        m_height = height() * Twips::TwipsPerPixelY;
        Form_Resize();
    }
}

void frmBalloon::Form_Resize()
{
    if (m_width < MinimumWidth) {
        m_width = MinimumWidth;
    }
    resize(px(m_width), px(m_height));
    const TwRect close = m_places.value(imgX);
    // The close box sits one and a half of its widths plus one twip in from the right; for a width
    // of 3000 and a box of 270, its left is 2594.
    put(imgX, {m_width - close.width * 3 / 2 - 1, close.top, close.width, close.height});

    const QRegion region = createRegion(width(), height());
    // The mask clips both painting and mouse input to the shape.
    setMask(region);
    // The border is the shape's edge: every pixel inside with a neighbour outside.
    QImage inside(size(), QImage::Format_Grayscale8);
    inside.fill(0);
    {
        QPainter p(&inside);
        for (const QRect& r : region) {
            p.fillRect(r, Qt::white);
        }
    }
    m_outline = QImage(size(), QImage::Format_ARGB32);
    m_outline.fill(Qt::transparent);
    const auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < inside.width() && y < inside.height() && inside.constScanLine(y)[x] != 0;
    };
    for (int y = 0; y < inside.height(); ++y) {
        for (int x = 0; x < inside.width(); ++x) {
            // Pixels on the window's own edge count as having an outside neighbour, so they are
            // outlined too.
            if (in(x, y) && !(in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1))) {
                m_outline.setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
    // Run on every resize; MakeTopMost returns at once when the window is already on top.
    Globals::MakeTopMost(this);
    update();
}

QRegion frmBalloon::createRegion(int W, int H)
{
    QRegion region;
    // The tail: row y runs from x 16 to x 16 + y, a right triangle growing to 19 pixels wide at
    // row 18.
    for (int y = 0; y <= 18; ++y) {
        region += edges(16, y, 17 + y, y + 1);
    }
    // Each corner is cut back a pixel or two per row to look rounded, and the three body
    // rectangles fill everything between.
    const QRect rects[] = {
        // top left
        edges(5, 19, 6, 20),
        edges(3, 20, 6, 22),
        edges(2, 21, 6, 22),
        edges(1, 22, 6, 24),
        // top right
        edges(W - 6, 19, W - 5, 21),
        edges(W - 6, 20, W - 3, 21),
        edges(W - 6, 21, W - 2, 22),
        edges(W - 6, 22, W - 1, 23),
        edges(W - 6, 23, W - 1, 24),
        // bottom left
        edges(0, H - 6, 16, H - 5),
        edges(1, H - 6, 16, H - 3),
        edges(2, H - 6, 16, H - 2),
        edges(3, H - 6, 16, H - 1),
        // bottom right
        edges(W - 6, H - 6, W, H - 5),
        edges(W - 6, H - 5, W - 1, H - 3),
        edges(W - 6, H - 3, W - 2, H - 2),
        edges(W - 6, H - 2, W - 3, H - 1),
        edges(W - 6, H - 1, W - 5, H),
        // body
        edges(5, 19, W - 6, 24),
        edges(5, H - 6, W - 6, H),
        edges(0, 24, W, H - 6),
    };
    for (const QRect& r : rects) {
        region += r;
    }
    return region;
}

void frmBalloon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the outline is painted; the fill is the palette's background, drawn through
    // autoFillBackground.
    p.drawImage(0, 0, m_outline);
}

void frmBalloon::aboutToUnload()
{
    m_autoClose.stop();
}

QPixmap frmBalloon::closePicture(int state) const
{
    // The state number maps onto CloseState: 0 Normal, 1 Hover, 2 Pressed, as showClose is called
    // with them.
    return PopupPictures::balloonClose(PopupPictures::CloseState(state));
}

void frmBalloon::callMsgBack(const QString& caption)
{
    QVariantList args{caption};
    callHostMember("MsgBack", args);
}

void frmBalloon::callInputBack(const QString& text)
{
    QVariantList args{text};
    callHostMember("InputBack", args);
}

void frmBalloon::answer(const std::function<bool()>& callHost)
{
    // After unloading, late clicks or a pending timer do nothing.
    if (isUnloaded()) {
        return;
    }
    // The host may end the balloon from inside its callback.
    const QPointer<frmBalloon> self(this);
    // The balloon unloads only when the callback agrees and the balloon still exists.
    if (callHost() && self) {
        unload();
    }
}

void frmBalloon::cmdOk_Click()
{
    answer([this] {
        if (stStyle == QLatin1String("Balloon")) {
            callMsgBack(cmdOk->text());
        } else if (stStyle == QLatin1String("Input")) {
            // Ok in Input style is refused while a shown box is empty: no call is made and the
            // balloon stays open. The answer joins both boxes with a comma, so with one box "abc"
            // is sent as "abc,".
            if (txtInput->text().isEmpty() || (txtInput2->isVisibleTo(this) && txtInput2->text().isEmpty())) {
                return false;
            }
            callInputBack(txtInput->text() + QLatin1Char(',') + txtInput2->text());
        }
        return true;
    });
}

void frmBalloon::cmdYes_Click()
{
    answer([this] {
        callMsgBack(cmdYes->text());
        return true;
    });
}

void frmBalloon::cmdNo_Click()
{
    answer([this] {
        if (stStyle == QLatin1String("Balloon")) {
            callMsgBack(cmdNo->text());
        } else if (stStyle == QLatin1String("Input")) {
            // In Input style this sends the caption "Cancel" that build set.
            callInputBack(cmdNo->text());
        }
        return true;
    });
}

void frmBalloon::imgX_Click()
{
    // The host may keep the balloon by setting the flag.
    answer([this] {
        QVariantList args{QStringLiteral("MiscEv"), false};
        // The balloon is kept only when the host has MsgBack and sets the second argument true.
        return !(callHostMember("MsgBack", args) && args.at(1).toBool());
    });
}

void frmBalloon::Timer1_Timer()
{
    answer([this] {
        // The timer answers with the item data and true.
        QVariantList args{ItemData, true};
        callHostMember("MsgBack", args);
        return true;
    });
}

bool frmBalloon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != imgX) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The press shows the pressed picture and is taken here, so it never reaches the
            // balloon's drag handling.
            showClose(2);
            return true;
        }
        break;
    case QEvent::MouseMove:
        // Moving over the box shows the hover picture, or the pressed one while the left button is
        // held.
        showClose(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton ? 2 : 1);
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            showClose(1);
            // As with a button, the click counts only when the release lands inside the box.
            if (imgX->rect().contains(mouse->position().toPoint())) {
                imgX_Click();
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmBalloon::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The offset from the window's top-left to the pointer, used when the balloon is dragged
        // by hand.
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }
    QWidget::mousePressEvent(event);
}

void frmBalloon::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* over = childAt(event->position().toPoint());
    // Over the surface or the labels the close box returns to its normal picture.
    if (!over || over == lblTitle || over == lblMsg) {
        showClose(0);
    }
    if (!over && (event->buttons() & Qt::LeftButton)) {
        // The window system's move is tried first; after one failure every later drag uses the
        // manual move below.
        if (!m_systemMoveFailed && windowHandle() && windowHandle()->startSystemMove()) {
            return;
        }
        // Where the window system cannot move it, the balloon follows the mouse itself.
        m_systemMoveFailed = true;
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
}
