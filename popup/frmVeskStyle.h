#pragma once

#include "PopupWindow.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <memory>

class CGradient;
class QLabel;
class QPushButton;

// The slide-in alert: a gradient face with a centred text, a close box and, when it waits for an
// answer, an OK button. It rises from the bottom right corner of the screen into one of eight
// stacked slots, stays for a number of ticks and sinks back; it deletes itself when done.
class frmVeskStyle : public PopupWindow
{
    Q_OBJECT
public:
    // The face's size in twips.
    static constexpr int FaceWidth = 2715;
    static constexpr int FaceHeight = 1695;

    frmVeskStyle();
    ~frmVeskStyle() override;

    QVariant ItemData;
    qint32 Angle = 0;
    quint32 Color1 = 0;
    quint32 Color2 = 0;
    void setForeColor(quint32 colour);

    // Shows the alert and returns after it has risen; an error before it is shown comes back as text.
    // Duration is the tick in milliseconds (0: wait for an answer with the OK button).
    QString Display(const QString& MessageText, qint32 Duration, qint16 Intervals, qint16 Sound);

    qint16 slot() const { return m_slot; }
    int ticks() const { return m_ticks; }
    // Closing has begun: further clicks and ticks do nothing.
    bool isClosing() const { return m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tmOpen();
    void tmClose();
    void aboutToUnload() override;
    QPixmap closePicture(int state) const override;
    void tmrAlert_Timer();
    void lblAlert_Click();
    void cmdOk_Click();
    void Image1_Click();
    void setUnderline(bool on);
    void releaseSlot();
    // Calls MsgBack(ItemData, flag) with the flag true; returns the flag as the host left it.
    bool callHost();
    int fullHeight() const;

    QWidget* picBackground = nullptr;
    QLabel* lblAlert = nullptr;
    QPushButton* cmdOk = nullptr;
    QLabel* Image1 = nullptr;
    QTimer tmrAlert;
    QImage m_face;
    std::unique_ptr<CGradient> m_gradient;
    qint16 m_slot = 0;
    qint16 m_intervals = 0;
    qint32 m_duration = 0;
    int m_ticks = 0;
    int m_frameHeight = 0;
    bool m_opening = false;
    bool m_done = false;
    bool m_hiddenByUser = false;
};
