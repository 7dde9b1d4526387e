#pragma once

#include "DisplayMsgInterface.h"
#include "PopupWindow.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// One balloon request, with the defaults of an omitted argument.
struct BalloonRequest
{
    QString Message = QString();
    QString title = QString();
    IconType Icon = vbNone;
    bool showClose = true;
    qint16 autoCloseTime = 0;
    qint16 fontSize = 8;
    QString fontFace = QStringLiteral("MS Sans Serif");
    bool PutAtCurrentMousePos = true;
    qint16 XinPixels = 0;
    qint16 YinPixels = 0;
    bool Button1 = false;
    QString Caption1 = QString();
    bool Button2 = false;
    QString Caption2 = QString();
    bool Button3 = false;
    QString Caption3 = QString();
    QObject* FormX = nullptr;
    bool vbMod = true;
    qint16 intBoxes = 1;
    QString Style = QStringLiteral("Balloon");
    QVariant ItemData = QVariant();
};

// A control's place in twips.
struct TwRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const TwRect&) const = default;
};

// The pale yellow balloon whose tail points at a screen position: an icon and a bold title, the
// message, and buttons, a close box and an auto-close time (style "Balloon") or one or two text
// boxes with OK and Cancel (style "Input"). It answers its host by member name and deletes itself
// once answered.
class frmBalloon : public PopupWindow
{
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 3000;

    frmBalloon();
    ~frmBalloon() override;

    // Builds, places and shows a balloon; returns once shown, or for a modal one once it has closed.
    static QPointer<frmBalloon> popUpBalloon(const BalloonRequest& request);

    // The window's shape for a client area of W by H pixels: the tail at the top left, its tip the
    // pixel (16, 0), and rounded corners.
    static QRegion createRegion(int W, int H);

    QVariant ItemData;

    int widthTwips() const { return m_width; }
    int heightTwips() const { return m_height; }
    // Where a child control was put, in twips.
    TwRect twips(const QWidget* control) const { return m_places.value(control); }
    // An error stopped the layout; the balloon was put at the mouse.
    bool layoutFailed() const { return m_layoutFailed; }
    // Milliseconds until it closes by itself; 0 never.
    int autoCloseInterval() const { return m_autoClose.isActive() ? m_autoClose.interval() : 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Steps of the layout; false where an error stops it.
    bool build(const BalloonRequest& request);
    void place(bool atMouse, int x, int y);
    void showBalloon(QObject* FormX, bool vbMod);
    void Form_Resize();
    void setWidthTw(int width);
    void setHeightTw(int height);
    void put(QWidget* control, const TwRect& place);
    void autoSize(QLabel* label, int left, int top);
    void aboutToUnload() override;
    QPixmap closePicture(int state) const override;

    // Runs callHost unless the balloon has gone, then unloads it when callHost says so.
    void answer(const std::function<bool()>& callHost);
    void cmdOk_Click();
    void cmdYes_Click();
    void cmdNo_Click();
    void imgX_Click();
    void Timer1_Timer();
    void callMsgBack(const QString& caption);
    void callInputBack(const QString& text);

    QLabel* lblTitle = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* imgIcon = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;
    QLineEdit* txtInput = nullptr;
    QLineEdit* txtInput2 = nullptr;
    QLabel* imgX = nullptr;
    QTimer m_autoClose;

    QString stStyle;
    QHash<const QWidget*, TwRect> m_places;
    int m_width = 3600;
    int m_height = 1980;
    QImage m_outline;
    QPoint m_dragOffset;
    bool m_layoutFailed = false;
    bool m_systemMoveFailed = false;
};
