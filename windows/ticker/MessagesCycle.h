#pragma once

#include "InprocServer.h"
#include "TickerWindow.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class BusyFlag;
class MsgScroller;
class QObject;
class WebServiceWorker;
class _DisplayMsg;
struct MessageItem;
struct PromotionItem;

// The ticker's messages timer: every tick it lets go of a board or browser window that has closed;
// on the first tick and every 300th after it, it fetches messages, news headlines and promotions,
// brings the news, messages and promotions marquee line up to date, and raises the alerts, tray
// balloons and sounds of new messages and promotions. MsgBack answers an alert.
class MessagesCycle
{
public:
    // It reads form, the marquee lines, moduleObjects, the board and browser windows and ShowBalloon.
    using Window = TickerWindow;

    struct Services
    {
        // A new worker object for one request; empty: "Fetchwell.Thread".
        std::function<std::unique_ptr<WebServiceWorker>()> createWorker;
        // A new pop-up object; empty: Popup.DisplayMsg through the class registry.
        std::function<InprocPtr<_DisplayMsg>()> createPopup;
        // The clock the request time-out is measured on; empty: the system clock.
        std::function<QDateTime()> now;
        // Runs events until done() holds or timeoutMs passes; empty: the window's wait loop.
        std::function<void(const std::function<bool()>& done, int timeoutMs)> wait = {};
    };

    // FeedsBusy is the window's flag that its DoneWebService clears for "Messages", "News" and "Promos".
    MessagesCycle(Window window, BusyFlag& FeedsBusy, Services services);

    // The timer's handler (every second).
    void tmMessages_Timer();

    // An alert answered with its item data: opens the page of the promotion or message it names (when
    // its record has one) and reports the item as read. Missing data, "MiscEv" or an id below 1 do nothing.
    static void MsgBack(const QVariant& ItemData);

    bool InFeedsTick() const { return m_inFeedsTick; }
    int16_t FeedsTickCount() const { return m_feedsTickCount; }
    // The element of mqMarquee that is the news, messages and promotions line; 0 until found.
    int16_t FeedsLine() const { return m_feedsLine; }

private:
    void releaseClosedWindows();
    void refresh();
    void lookUpFeedsLine();
    void request(const QString& tag, const QString& method, const QString& arguments);
    void removeStaleItems();
    void addNewItems();
    bool addPromotion(const PromotionItem& promotion);
    bool addMessage(const MessageItem& message);
    void showAlert(const QString& text, int32_t duration, int16_t intervals, const QString& key);
    MsgScroller* line() const;

    Window m_window;
    BusyFlag& m_feedsBusy;
    Services m_services;

    bool m_inFeedsTick = false;
    int16_t m_feedsTickCount = 0;
    int16_t m_feedsLine = 0;
};
