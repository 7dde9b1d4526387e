#pragma once

#include "InprocServer.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class ImageControl;
class MsgScroller;
class TickerWindows;
class frmDesktop;
class _DisplayMsg;
struct HotSpot;

// What the ticker window does with a press: the hot spot under the pointer acts by its action
// code, then the window drags. Also the marquee items' double-clicks, the hover pictures' and
// logos' presses, the sound button, the switch to the board window and the browser tabs.
class TickerClicks : public QObject
{
    Q_OBJECT

public:
    using PopupFactory = std::function<InprocPtr<_DisplayMsg>()>;

    TickerClicks(frmDesktop& desktop, TickerWindows& windows, PopupFactory createPopup);

    // A press on the window's own surface; only the left button acts.
    void Form_MouseDown(Qt::MouseButton Button);
    void Form_MouseUp();
    // A press on a hover picture: the tab looks pressed while its browser window is open.
    void picOver_MouseDown(ImageControl* picture, Qt::MouseButton Button);
    // A press of any button on a logo only drags the window, with that button.
    void picImage_MouseDown(Qt::MouseButton Button);
    void picSound_Click();
    void picSound_MouseMove();
    // A double-click on the marquee item at position Msg, by the letter of its key.
    void mqMarquee_HotSpotClick(MsgScroller* line, int Msg);

    // The tray menu items that the hot spots 202 (Hide), 203 (Show) and 204 (Close) stand for.
    std::function<void()> hide;
    std::function<void()> show;
    std::function<void()> close;

    // Switches from the ticker to the board window.
    void OpenBar();

    // Listens to the controls a build or a logo change made; those already heard stay as they are.
    void connectControls();

    // The remembered row of the promotions tab; 0 until found.
    int32_t PromoHotSpot() const { return m_promoHotSpot; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void act(const HotSpot& row);
    void browserToggle(const HotSpot& row);
    // The first step of the toggle: the open browser window closes; its module, or 0.
    int16_t closeBrowser();
    void promotion(int32_t id);
    void messageBalloon(int32_t id);
    bool isPromotionsTab(int32_t row) const;
    void drag(Qt::MouseButton button, bool setMouseIsDown);

    frmDesktop& m_desktop;
    TickerWindows& m_windows;
    PopupFactory m_createPopup;
    int32_t m_promoHotSpot = 0;
    QList<QPointer<QObject>> m_heard;
};
