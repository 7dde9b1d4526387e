/*
 * Runs the ticker's feeds cycle from a repeating timer: each tick first lets go of a board or
 * browser window that has closed, then on the count's zero tick refreshes the three feeds. A
 * refresh finds the feeds marquee line once, fetches messages, news and promotions in turn through
 * blocking requests, removes line items whose records are gone and adds new ones, colouring and
 * announcing each new promotion or message. Event pumping happens throughout, so timer ticks
 * re-enter and the line can vanish at any pump; every step re-reads the line through line() and
 * the feed globals afresh.
 */
#include "MessagesCycle.h"

#include "ControlTags.h"
#include "Conversions.h"
#include "DisplayMsgInterface.h"
#include "EndProgram.h"
#include "FeedParsers.h"
#include "LineFormat.h"
#include "MsgScroller.h"
#include "Pump.h"
#include "Settings.h"
#include "ShellOpen.h"
#include "SoundPlayer.h"
#include "StartupSettings.h"
#include "WaitLoop.h"
#include "WebService.h"
#include "WebServiceWorker.h"
#include "mMain.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Tick count at which the counter wraps to 0; with one refresh at count 0, ticks 1 to 299 pass
// before the next.
constexpr int16_t kTicksPerRefresh = 300;
// News items actually added per pass of addNewItems before one promotion or message takes its
// turn.
constexpr int kNewsPerPass = 5;
constexpr int32_t kFeedsAction = 210;

constexpr quint32 kMessageColour = 0xFFFF;
constexpr quint32 kPromotionColour = 0xF19000;
constexpr quint32 kAlertColor1 = 0x1A0032;
constexpr quint32 kAlertColor2 = 0x310063;
constexpr qint32 kAlertAngle = -100;
constexpr quint32 kAlertForeColor = 0xFFFFFF;
constexpr int kBalloonMilliseconds = 5000;

// A line speed setting, held in 16 bits; no number keeps the default.
int16_t speedSetting(const QString& key)
{
    // The raw setting defaults to 2 and a value that reads as no number also yields 2.
    const int32_t speed = Conversions::settingNumber(ReadSetting(QStringLiteral("General"), key, 2)).value_or(2);
    return Conversions::heldInSmall(speed);
}

// The alert and sound switches all default to on; a text that is no truth value keeps the default.
bool switchOn(const QString& section, const QString& key)
{
    return Conversions::truthValue(ReadSetting(section, key, 1)).value_or(true);
}

// The tray knows icons 0 (none) to 3; anything else shows none.
int balloonIcon(int icon)
{
    // For example icon 7 or -1 gives 0, while 2 stays 2.
    return icon >= 0 && icon <= 3 ? icon : 0;
}

// Linear search for a record whose id field equals wanted, compared as double; an empty feed
// returns false after one pump.
template <class Record, class Id>
bool hasRecord(const QList<Record>& (*feed)(), Id Record::*id, double wanted)
{
    // The index is checked against the size on each pass because the pump can shrink or replace
    // the list between checks.
    for (qsizetype i = 0;; ++i) {
        Pump::pumpMessages();
        // The feed may be replaced during the pump; read it afresh.
        const QList<Record>& records = feed();
        if (i >= records.size()) {
            return false;
        }
        if (static_cast<double>(records[i].*id) == wanted) {
            return true;
        }
    }
}

// A first refresh sets its line moving only at its end; an alert (which returns once it has slid
// in), a balloon or a sound would hold the items already on the line still until then. Later
// refreshes find the line moving already.
void moveBeforeWaiting(MsgScroller& line)
{
    // A line with no items is left still, so an empty line never starts scrolling here.
    if (!line.Scroll() && line.ListCount() > 0) {
        line.setScroll(true);
    }
}

// These accessors let hasRecord re-read the global after each pump instead of holding a reference
// to a list that may be reassigned.
const QList<NewsItem>& newsFeed()
{
    return gNews;
}
const QList<PromotionItem>& promotionsFeed()
{
    return gPromotions;
}
const QList<MessageItem>& messagesFeed()
{
    return gMessages;
}

} // namespace

MessagesCycle::MessagesCycle(Window window, BusyFlag& FeedsBusy, Services services)
    : m_window(std::move(window)), m_feedsBusy(FeedsBusy), m_services(std::move(services))
{
    // An empty factory falls back to creating the pop-up through the in-process server.
    if (!m_services.createPopup) {
        m_services.createPopup = [] {
            return InprocServer::create<_DisplayMsg>(Popup::ProgId, Popup::IID__DisplayMsg);
        };
    }
}

void MessagesCycle::tmMessages_Timer()
{
    // Runs on re-entered ticks too, so a window closed during a refresh goes at once.
    releaseClosedWindows();
    // A tick that arrives while a refresh is still waiting on its requests returns here without
    // counting, so the count stays 0 until the refresh ends.
    if (m_inFeedsTick) {
        return;
    }
    m_inFeedsTick = true;
    // Cleared however the tick ends, or no refresh would ever run again.
    const auto leave = qScopeGuard([this] { m_inFeedsTick = false; });
    if (m_feedsTickCount == kTicksPerRefresh) {
        m_feedsTickCount = 0;
    }
    // The first tick after construction sees 0 and refreshes at once; afterwards a refresh comes
    // every 300 ticks.
    if (m_feedsTickCount == 0) {
        refresh();
    }
    ++m_feedsTickCount;
}

void MessagesCycle::releaseClosedWindows()
{
    // At most one window is released per tick: a closed board window is handled before a closed
    // browser window.
    if (m_window.hasBoardWindow() && !m_window.Bar()) {
        m_window.unloadBoardWindow();
    } else if (m_window.hasBrowserWindow() && !m_window.Browser()) {
        m_window.unloadBrowserWindow();
    }
}

void MessagesCycle::refresh()
{
    // Index 0 means the line was not found yet; the lookup is retried on every refresh until it
    // succeeds.
    if (m_feedsLine == 0) {
        lookUpFeedsLine();
    }
    // The three requests run one after another, each blocking in its wait until answered or timed
    // out.
    request(QStringLiteral("Messages"), QStringLiteral("getMessagesNew"),
            QStringLiteral("pMac~") + gMachineID + QStringLiteral("|pSerial~") + gVolumeSerial +
                QStringLiteral("|pVersion~") + ProgramVersion());
    request(QStringLiteral("News"), QStringLiteral("getNewsHeadLines"), QString());
    // Built only now: the messages answer may have given the machine a new ID.
    request(QStringLiteral("Promos"), QStringLiteral("getPromotionTitles"), QStringLiteral("pMac~") + gMachineID);
    // A shutdown during the requests' waits leaves the line untouched.
    if (EndProgram::isEnding()) {
        return;
    }
    // Stale items go before new ones are added, so a removed record never blocks its key from
    // being added again.
    removeStaleItems();
    addNewItems();
    if (MsgScroller* l = line()) {
        // Scrolling is switched off when the line ends up empty.
        l->setScroll(l->ListCount() > 0);
    }
    m_feedsTickCount = 0;
}

void MessagesCycle::lookUpFeedsLine()
{
    const int k = ControlTags::findByAction(
        m_window.marqueeUBound(), [this](int k) { return m_window.marquee(k) ? m_window.marqueeTag(k) : QString(); },
        m_window.moduleObjects, kFeedsAction);
    // A found index also sets the line's speed from SpeedNews, once, when the line is first found.
    if (MsgScroller* found = k > 0 ? m_window.marquee(k) : nullptr) {
        m_feedsLine = static_cast<int16_t>(k);
        found->setScrollSpeed(speedSetting(QStringLiteral("SpeedNews")));
    }
}

void MessagesCycle::request(const QString& tag, const QString& method, const QString& arguments)
{
    // The tag picks which feed global is reassigned before the request goes out; any tag other
    // than Messages or News falls to promotions.
    if (tag == QLatin1String("Messages")) {
        gMessages = ParseMessagesNew(nullptr);
    } else if (tag == QLatin1String("News")) {
        gNews = ParseNewsHeadLines(nullptr);
    } else {
        gPromotions = ParsePromotionTitles(nullptr);
    }
    RequestAndWait({m_services.createWorker, m_services.now, m_services.wait}, m_window.form(), tag, method, arguments,
                   m_feedsBusy, gTimeOut);
}

MsgScroller* MessagesCycle::line() const
{
    // Returns null when the line was never found or the marquee element is gone.
    return m_feedsLine > 0 ? m_window.marquee(m_feedsLine) : nullptr;
}

void MessagesCycle::removeStaleItems()
{
    MsgScroller* l = line();
    if (!l) {
        return;
    }
    // Walks from the last position to the first so a removal never shifts an item not yet visited.
    for (int position = l->ListCount(); position >= 1; --position) {
        Pump::pumpMessages();
        l = line();
        if (!l) {
            return;
        }
        // The pump may have removed items, leaving this position past the end; it is skipped.
        if (position > l->ListCount()) {
            continue;
        }
        const QString key = l->ItemData(position).toString();
        const QString letter = key.left(1).toUpper();
        // A key such as "S123" gives letter S and id 123; a tail that is no number gives id 0.
        const double id = Conversions::settingNumber(QStringView(key).mid(1)).value_or(0);
        bool found;
        if (letter == QLatin1String("S")) {
            found = hasRecord(&newsFeed, &NewsItem::StoryID, id);
        } else if (letter == QLatin1String("P")) {
            found = hasRecord(&promotionsFeed, &PromotionItem::PromoID, id);
        } else if (letter == QLatin1String("M")) {
            found = hasRecord(&messagesFeed, &MessageItem::MessageId, id);
        } else {
            // Items keyed with any other letter are never removed here.
            continue;
        }
        if (!found) {
            if (MsgScroller* current = line()) {
                current->RemoveItem(key);
            }
        }
    }
}

void MessagesCycle::addNewItems()
{
    qsizetype news = 0, promotions = 0, messages = 0;
    bool promotionsNext = true;
    while (line()) {
        Pump::pumpMessages();
        int added = 0;
        // Duplicates and blank items do not count as added, so one pass may consume more than five
        // news records.
        while (added < kNewsPerPass && news < gNews.size()) {
            Pump::pumpMessages();
            if (news >= gNews.size()) {
                break;
            }
            const NewsItem item = gNews[news++];
            const QString key = QStringLiteral("S") + QString::number(item.StoryID);
            MsgScroller* l = line();
            if (l && !l->FindKey(key)) {
                l->AddItem(item.Sport + QStringLiteral(" - ") + item.HeadLine, key);
                added += l->FindKey(key) ? 1 : 0;
            }
        }
        // Promotions and messages alternate by pass, one added per pass. With 12 news, 2
        // promotions and 1 message: pass 1 adds 5 news and a promotion, pass 2 adds 5 news and the
        // message, pass 3 adds 2 news and the last promotion, then all three indices are at their
        // ends.
        if (promotionsNext) {
            while (promotions < gPromotions.size()) {
                const PromotionItem item = gPromotions[promotions++];
                // A promotion already on the line or that adds nothing returns false, and the next
                // one is tried in the same pass.
                if (addPromotion(item)) {
                    break;
                }
            }
        } else {
            while (messages < gMessages.size()) {
                const MessageItem item = gMessages[messages++];
                if (addMessage(item)) {
                    break;
                }
            }
        }
        promotionsNext = !promotionsNext;
        if (news >= gNews.size() && promotions >= gPromotions.size() && messages >= gMessages.size()) {
            break;
        }
    }
}

bool MessagesCycle::addPromotion(const PromotionItem& promotion)
{
    const QString key = QStringLiteral("P") + QString::number(promotion.PromoID);
    MsgScroller* l = line();
    if (!l || l->FindKey(key)) {
        return false;
    }
    l->AddItem(promotion.Title, key);
    // A blank title adds nothing; then nothing is coloured or raised either.
    if (!l->FindKey(key)) {
        return false;
    }
    l->setItemColor(key, kPromotionColour);
    // Started before the alert, balloon or sound below so the line keeps moving while they wait.
    moveBeforeWaiting(*l);
    if (promotion.Alert) {
        if (switchOn("Alerts", "AlertPromotion")) {
            // Promotion alerts last 60000 with 5 intervals, message alerts 10000 with 0; the item
            // key goes along as the alert's data.
            showAlert(promotion.Title, 60000, 5, key);
        }
    } else if (promotion.Balloon) {
        if (switchOn("General", "BalloonPromotion")) {
            m_window.ShowBalloon(balloonIcon(promotion.Icon), QString(), promotion.Title, kBalloonMilliseconds);
            Pump::pumpMessages();
        }
    }
    // The sound needs both its setting and the global sound switch on.
    if (switchOn("Alerts", "PlayPromotion") && gSoundOn) {
        SoundPlayer::playImage(QStringLiteral("promo.wav"));
    }
    return true;
}

bool MessagesCycle::addMessage(const MessageItem& message)
{
    const QString key = QStringLiteral("M") + QString::number(message.MessageId);
    MsgScroller* l = line();
    if (!l || l->FindKey(key)) {
        return false;
    }
    l->AddItem(message.Title, key);
    if (!l->FindKey(key)) {
        return false;
    }
    l->setItemColor(key, kMessageColour);
    moveBeforeWaiting(*l);
    if (message.Alert) {
        if (switchOn("Alerts", "AlertMessage")) {
            showAlert(message.Title, 10000, 0, key);
        }
    } else if (message.Balloon) {
        if (switchOn("General", "BalloonMessage")) {
            m_window.ShowBalloon(balloonIcon(message.Icon), Conversions::trimSpaces(message.Message), message.Title,
                                 kBalloonMilliseconds);
            Pump::pumpMessages();
        }
    }
    if (switchOn("Alerts", "PlayMessage") && gSoundOn) {
        SoundPlayer::playImage(QStringLiteral("msg.wav"));
    }
    return true;
}

void MessagesCycle::showAlert(const QString& text, int32_t duration, int16_t intervals, const QString& key)
{
    // A pop-up library that cannot be created shows nothing; the item stays on the line.
    const InprocPtr<_DisplayMsg> popup = m_services.createPopup();
    if (popup) {
        popup->DisplayAlert(m_window.form(), text, duration, intervals, 0, QVariant(key), kAlertColor1, kAlertColor2,
                            kAlertAngle, kAlertForeColor);
    }
}

void MessagesCycle::MsgBack(const QVariant& ItemData)
{
    // Data such as "P42" yields id 42; an invalid variant or a tail that is no number returns
    // here.
    const QString data = ItemData.isValid() ? ItemData.toString() : QString();
    const std::optional<int32_t> id = Conversions::settingNumber(QStringView(data).mid(1));
    if (!id || *id < 1) {
        return;
    }
    const QString letter = data.left(1);
    if (letter.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0) {
        // The loop walks a copy, so reassigning the global during ShellOpen does not affect it;
        // every record with the id and a URL opens one page.
        const QList<PromotionItem> promotions = gPromotions;
        for (const PromotionItem& promotion : promotions) {
            if (promotion.PromoID == *id && !promotion.URL.isEmpty()) {
                ShellOpen(ReplacePlaceholders(promotion.URL), 10);
            }
        }
    } else if (letter.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0) {
        const QList<MessageItem> messages = gMessages;
        for (const MessageItem& message : messages) {
            if (message.MessageId == *id && !message.URL.isEmpty()) {
                ShellOpen(ReplacePlaceholders(message.URL), 10);
            }
        }
    }
    // Reached for any letter, including one that is neither P nor M, as long as the id is 1 or
    // more.
    CallSetRead(*id, letter);
}
