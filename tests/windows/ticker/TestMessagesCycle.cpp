/*
 * Tests the ticker's feed refresh: each counted tick asks the service for messages, news headlines
 * and promotions through a fake worker, then rebuilds the news line from what the answers left in
 * the global lists. FakeService delivers each answer from the event loop, parses it into
 * gMessages, gNews or gPromotions as the ticker window would, and clears the shared busy flag the
 * cycle waits on. FakePopup, FakeWindow and the sound player hook record what the cycle raises.
 * The fixture sets the globals before building the cycle and tears the cycle down before clearing
 * them. Separate tests cover the wait arithmetic and MsgBack's read receipts against a local HTTP
 * server.
 */
#include "MessagesCycle.h"

#include "CycleTestSupport.h"
#include "EndProgram.h"
#include "FakeDisplayMsg.h"
#include "FeedParsers.h"
#include "MsgScroller.h"
#include "Shell.h"
#include "SoundPlayer.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WaitLoop.h"
#include "WebServiceWorker.h"
#include "XmlDocument.h"
#include "frmDesktop.h"
#include "mMain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// ---- Feed answers as the service sends them -------------------------------------------------

struct Promotion
{
    // One promotion row as the feed carries it; alert and balloon become the Y/N flags and icon is
    // passed through as a number.
    Promotion(int id, const QString& title, bool alert = false, bool balloon = false, int icon = 0)
        : id(id), title(title), alert(alert), balloon(balloon), icon(icon)
    {}
    int id;
    QString title;
    bool alert, balloon;
    int icon;
};

// One message row; text defaults to a padded body so the tests can see that the balloon shows it
// trimmed, as "Body".
struct Message
{
    Message(int id, const QString& title, bool alert = false, bool balloon = false, int icon = 0)
        : id(id), title(title), alert(alert), balloon(balloon), icon(icon)
    {}
    int id;
    QString title;
    bool alert, balloon;
    int icon;
    QString text = QStringLiteral("  Body  ");
};

// The feed writes booleans as Y or N, and the parsers read them back from these letters.
QString flag(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Wraps the rows in a SOAP body under a NewDataSet inside an element named resultName; %1 appears
// twice, so one arg fills both the opening and the closing tag.
QString result(const QString& resultName, const QString& rows)
{
    return QStringLiteral("<soap:Body xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<R xmlns=\"http://ws.example.com/Common\"><%1><NewDataSet>%2</NewDataSet></%1></R>"
                          "</soap:Body>")
        .arg(resultName, rows);
}

// Each id gives a row with StoryID id, sport NFL and headline "Story id"; the cycle shows it as
// "NFL - Story 1" under the key S1.
QString newsAnswer(const std::vector<int>& ids)
{
    QString rows;
    for (int id : ids) {
        rows += QStringLiteral("<T><StoryID>%1</StoryID><Sport>NFL</Sport><HeadLine>Story %1</HeadLine></T>").arg(id);
    }
    return result(QStringLiteral("GetNewsHeadLinesResult"), rows);
}

// Ids run from 1 to count, so a count of 0 gives a well-formed answer with no rows, which is an
// empty feed rather than a failed request.
QString newsRange(int count)
{
    std::vector<int> news;
    for (int i = 1; i <= count; ++i) {
        news.push_back(i);
    }
    return newsAnswer(news);
}

// QString::arg fills the lowest placeholder left: .arg(p.id) takes %1, the three-string arg takes
// %2 to %4, and .arg(p.icon) takes %5.
QString promotionsAnswer(const std::vector<Promotion>& promotions)
{
    QString rows;
    for (const Promotion& p : promotions) {
        rows += QStringLiteral("<T><PromoID>%1</PromoID><Title>%2</Title><Alert>%3</Alert><Balloon>%4</Balloon>"
                               "<Icon>%5</Icon><URL></URL></T>")
                    .arg(p.id)
                    .arg(p.title, flag(p.alert), flag(p.balloon))
                    .arg(p.icon);
    }
    return result(QStringLiteral("getPromotionTitlesResult"), rows);
}

// extra is pasted into every row before its closing tag, so a test can add elements such as Mac
// that the plain fields do not cover.
QString messagesAnswer(const std::vector<Message>& messages, const QString& extra = {})
{
    QString rows;
    for (const Message& m : messages) {
        rows += QStringLiteral("<T><MessageId>%1</MessageId><Title>%2</Title><Message>%3</Message><Alert>%4</Alert>"
                               "<Balloon>%5</Balloon><Icon>%6</Icon><URL></URL>%7</T>")
                    .arg(m.id)
                    .arg(m.title, m.text, flag(m.alert), flag(m.balloon))
                    .arg(m.icon)
                    .arg(extra);
    }
    return result(QStringLiteral("GetMessagesNewResult"), rows);
}

// ---- Fakes ------------------------------------------------------------------------------------

using CycleTestSupport::FakeWorker;
using CycleTestSupport::SentRequest;

// The service as the fake worker sees it: an answer per method (empty text: the failure callback
// with no document); a method without an entry is never answered.
struct FakeService : CycleTestSupport::RequestLog
{
    // Keyed by service method name; an empty answer text leads deliver to pass a null document to
    // the parser.
    std::map<QString, QString> answers;
    // Runs in the wait, before the answer is delivered.
    std::function<void()> beforeAnswer;
    // deliver writes through this pointer unguarded, so it must point at a live flag before any
    // answer arrives; the fixture points it at its own flag.
    BusyFlag* busy = nullptr;

    // A request for a method with no entry is logged by the base class but never answered, so the
    // cycle's wait runs until its time-out.
    void onSend(const SentRequest& request) override
    {
        const auto answer = answers.find(request.method);
        if (answer == answers.end()) {
            return;
        }
        // The callback comes from the event loop, as the real worker's does.
        const QString caption = request.caption, xml = answer->second;
        // Caption and answer are captured by value so the posted callback still has them after
        // onSend returns; it runs only when the cycle's wait processes events.
        QTimer::singleShot(0, [this, caption, xml] {
            if (beforeAnswer) {
                beforeAnswer();
            }
            deliver(caption, xml);
        });
    }

    // What the ticker window's DoneWebService does with a feed answer.
    void deliver(const QString& caption, const QString& xml)
    {
        XmlDocument doc;
        // An empty answer or XML that fails to load becomes a null document, which the parsers
        // take as a failed request.
        const XmlDocument* document = !xml.isEmpty() && doc.loadXML(xml) ? &doc : nullptr;
        // The request caption, not the method, picks which global list the answer replaces; an
        // unknown caption changes no list but still clears the flag.
        if (caption == QLatin1String("Messages")) {
            gMessages = ParseMessagesNew(document);
        } else if (caption == QLatin1String("News")) {
            gNews = ParseNewsHeadLines(document);
        } else if (caption == QLatin1String("Promos")) {
            gPromotions = ParsePromotionTitles(document);
        }
        *busy = false;
    }
};

// Every argument of one DisplayAlert call, kept so a test can check the colours, timings and item
// key the cycle passes.
struct AlertCall
{
    QObject* FormX;
    QString MessageText;
    qint32 Duration;
    qint16 Intervals;
    qint16 Sound;
    QVariant ItemData;
    quint32 Color1, Color2;
    qint32 Angle;
    quint32 ForeColor;
};

// Each instance adds one to the shared live count and removes it when destroyed, so a test can
// check that the cycle lets go of the pop-up after its call.
class FakePopup final : public FakeDisplayMsg
{
public:
    FakePopup(std::vector<AlertCall>& alerts, int& live, std::function<void()> onAlert = {})
        : m_alerts(alerts), m_live(live), m_onAlert(std::move(onAlert))
    {
        ++m_live;
    }

    // Records the call, then runs the optional hook while the alert is notionally on screen; the
    // empty string is what the cycle gets back.
    QString DisplayAlert(QObject* FormX, const QString& MessageText, qint32 Duration, qint16 Intervals, qint16 Sound,
                         const QVariant& ItemData, quint32 Color1, quint32 Color2, qint32 Angle,
                         quint32 ForeColor) override
    {
        m_alerts.push_back(
            {FormX, MessageText, Duration, Intervals, Sound, ItemData, Color1, Color2, Angle, ForeColor});
        if (m_onAlert) {
            m_onAlert();
        }
        return {};
    }

private:
    // The destructor is the only place the live count falls, so livePopups reads 0 only once every
    // pop-up made has been destroyed.
    ~FakePopup() override { --m_live; }
    std::vector<AlertCall>& m_alerts;
    int& m_live;
    std::function<void()> m_onAlert;
};

// One ShowBalloon call as the window received it.
struct Balloon
{
    int icon;
    QString text, title;
    int milliseconds;
};

// Stands in for the ticker window: two scrolling lines tagged Reference=1 and Reference=2, and
// open and visible flags for the board and browser windows whose unloads are counted.
class FakeWindow
{
public:
    // Lines and tags are built in step, so tag k-1 always belongs to line k-1.
    FakeWindow()
    {
        for (int k = 1; k <= 2; ++k) {
            lines.push_back(std::make_unique<MsgScroller>());
            tags.push_back(QStringLiteral("Reference=%1").arg(k));
        }
    }

    // The cycle's view of this window.
    MessagesCycle::Window describe()
    {
        // Every callback captures this, so the window must outlive any cycle built from it; the
        // fixture declares the window before the cycle, so the cycle is destroyed first.
        return {
            .form = [this] { return form(); },
            .marqueeUBound = [this] { return marqueeUBound(); },
            .marquee = [this](int k) { return marquee(k); },
            .marqueeTag = [this](int k) { return marqueeTag(k); },
            .moduleObjects = [] { return gModules.isEmpty() ? QList<ModuleObject>() : gModules[0].Objects; },
            .hasBoardWindow = [this] { return hasBoardWindow(); },
            .Bar = [this] { return Bar(); },
            .unloadBoardWindow = [this] { unloadBoardWindow(); },
            .hasBrowserWindow = [this] { return hasBrowserWindow(); },
            .Browser = [this] { return Browser(); },
            .unloadBrowserWindow = [this] { unloadBrowserWindow(); },
            .ShowBalloon = [this](int Icon, const QString& Text, const QString& Title,
                                  int Milliseconds) { ShowBalloon(Icon, Text, Title, Milliseconds); },
        };
    }

    QObject* form() { return &formObject; }
    bool hasBoardWindow() const { return boardOpen; }
    bool Bar() const { return bar; }
    // Clears the open flag and counts the unload, so a later tick sees the window gone and tests
    // can count unloads.
    void unloadBoardWindow()
    {
        boardOpen = false;
        ++boardUnloads;
    }
    bool hasBrowserWindow() const { return browserOpen; }
    bool Browser() const { return browser; }
    void unloadBrowserWindow()
    {
        browserOpen = false;
        ++browserUnloads;
    }
    // The count of lines, and with it the highest 1-based index marquee accepts.
    int marqueeUBound() const { return int(lines.size()); }
    // Lines are numbered from 1; 0 or any index past the end gives null rather than throwing.
    MsgScroller* marquee(int k) const { return k >= 1 && k <= int(lines.size()) ? lines[k - 1].get() : nullptr; }
    // QStringList::value returns an empty string for an index out of range, so an unknown line has
    // an empty tag.
    QString marqueeTag(int k) const { return tags.value(k - 1); }
    void ShowBalloon(int Icon, const QString& Text, const QString& Title, int Milliseconds)
    {
        balloons.push_back({Icon, Text, Title, Milliseconds});
    }

    QObject formObject;
    std::vector<std::unique_ptr<MsgScroller>> lines;
    QStringList tags;
    std::vector<Balloon> balloons;
    bool boardOpen = false, bar = false, browserOpen = false, browser = false;
    int boardUnloads = 0, browserUnloads = 0;
};

// ---- Fixture ----------------------------------------------------------------------------------

class MessagesCycleTest : public ::testing::Test
{
protected:
    // Globals are set before the cycle is built, because the cycle and the request builders read
    // them: the service path and namespace, the machine id and serial sent as arguments, the
    // time-out and the sound switch.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gAppPath = dir.path();
        gImagesPath = dir.path() + "/images";
        DK_PATH = "http://svc.example/ws";
        DK_WS = "http://ws.example.com";
        gMachineID = "AA-BB-CC-DD-EE-01";
        gVolumeSerial = "1234-5678";
        gTimeOut = 5;
        gSoundOn = true;
        // The line-moves line first, then the news line, as the served layout has them.
        gModules = {ModuleEntry{100, {CycleTestSupport::moduleObject(211, 6), CycleTestSupport::moduleObject(210, 6)}}};
        // The fake service and the cycle share one busy flag: the cycle sets it before a request
        // and deliver clears it.
        service.busy = &busy;
        // Sounds are recorded by path instead of played, so each case can count them and check
        // which file was chosen.
        SoundPlayer::setPlayer([this](const QString& path) { sounds.push_back(path); });
        // The worker factory hands out fakes that send through the service; the clock and wait
        // services are left empty here so the cycle uses its defaults.
        cycle.emplace(window.describe(), busy,
                      MessagesCycle::Services{
                          [this] { return std::make_unique<FakeWorker>(service); },
                          [this] { return InprocPtr<_DisplayMsg>(new FakePopup(alerts, livePopups)); },
                          {},
                      });
    }

    void TearDown() override
    {
        // The cycle goes first so nothing it owns outlives the globals and the player hook it
        // depends on; the globals are cleared next so a later test starts from empty lists.
        cycle.reset();
        SoundPlayer::setPlayer({});
        gNews.clear();
        gPromotions.clear();
        gMessages.clear();
        gModules.clear();
        gAppPath.clear();
        gImagesPath.clear();
        gSoundOn = false;
        gTimeOut = 0;
    }

    // Writes desktop.ini into the temporary directory that gAppPath points at, which is where the
    // cycle's settings are read from.
    void settings(const QByteArray& ini) { TestSupport::writeFile(dir.path() + "/desktop.ini", ini); }

    // Sets all three answers at once; passing "" for one makes that request fail, and omitting a
    // method is done by assigning service.answers directly.
    void answer(const QString& messages, const QString& news, const QString& promotions)
    {
        service.answers = {
            {"getMessagesNew", messages}, {"getNewsHeadLines", news}, {"getPromotionTitles", promotions}};
    }

    // The second line, tagged Reference=2, is the news line in the default layout.
    MsgScroller& newsLine() { return *window.lines[1]; }

    // Item data read from index 1 to ListCount, giving the keys in display order, such as S1 or
    // P7.
    QStringList keys()
    {
        QStringList result;
        for (int i = 1; i <= newsLine().ListCount(); ++i) {
            result << newsLine().ItemData(i).toString();
        }
        return result;
    }

    QTemporaryDir dir;
    BusyFlag busy;
    FakeService service;
    FakeWindow window;
    std::vector<AlertCall> alerts;
    int livePopups = 0;
    std::vector<QString> sounds;
    std::optional<MessagesCycle> cycle;
};

// A first tick sends messages, news and promotions in that order, each waiting for its answer
// before the next is sent.
TEST_F(MessagesCycleTest, FirstTickSendsTheThreeRequestsInOrder)
{
    answer(messagesAnswer({}), newsRange(0), promotionsAnswer({}));
    cycle->tmMessages_Timer();

    ASSERT_EQ(service.requests.size(), 3);
    const QStringList tags = {"Messages", "News", "Promos"};
    const QStringList methods = {"getMessagesNew", "getNewsHeadLines", "getPromotionTitles"};
    // News takes no arguments; messages send mac, serial and version joined by | with ~ between
    // name and value, and promotions send only the mac.
    const QStringList arguments = {"pMac~AA-BB-CC-DD-EE-01|pSerial~1234-5678|pVersion~1.0.0", "",
                                   "pMac~AA-BB-CC-DD-EE-01"};
    for (int i = 0; i < 3; ++i) {
        const SentRequest& r = service.requests[i];
        EXPECT_EQ(r.form, window.form());
        EXPECT_EQ(r.caption, tags[i]);
        EXPECT_EQ(r.method, methods[i]);
        EXPECT_EQ(r.arguments, arguments[i]);
        EXPECT_EQ(r.url, "http://svc.example/ws/Common.asmx");
        EXPECT_EQ(r.namespace_, "http://ws.example.com/Common");
    }
    // Three released workers means each request's worker was let go after its answer, and the
    // cleared flag means no request is still pending.
    EXPECT_EQ(service.released, 3);
    EXPECT_FALSE(busy.get());
}

// The Mac element of the messages answer, trimmed of its spaces, replaces the machine id in the
// promotions request, while the messages request itself used the configured one.
TEST_F(MessagesCycleTest, PromotionsAskWithTheMachineIdTheMessagesAnswerGave)
{
    answer(messagesAnswer({{1, "Hi"}}, "<Mac> 11-22-33-44-55-66 </Mac>"), newsRange(0), promotionsAnswer({}));
    cycle->tmMessages_Timer();

    ASSERT_EQ(service.requests.size(), 3);
    EXPECT_EQ(service.requests[0].arguments.section('|', 0, 0), "pMac~AA-BB-CC-DD-EE-01");
    EXPECT_EQ(service.requests[2].arguments, "pMac~11-22-33-44-55-66");
}

// Twelve stories, two promotions and one message give five stories, then one extra item, five
// more, the next extra item, and so on; promotions come before the message, and P2 follows the
// last stories once they run out.
TEST_F(MessagesCycleTest, NewItemsInterleaveFiveNewsWithOnePromotionOrMessage)
{
    answer(messagesAnswer({{1, "Message 1"}}), newsRange(12), promotionsAnswer({{1, "Promo 1"}, {2, "Promo 2"}}));
    cycle->tmMessages_Timer();

    EXPECT_EQ(keys(), QStringList({"S1", "S2", "S3", "S4", "S5", "P1", "S6", "S7", "S8", "S9", "S10", "M1", "S11",
                                   "S12", "P2"}));
    EXPECT_EQ(newsLine().List("S1"), "NFL - Story 1");
    EXPECT_EQ(newsLine().ItemColor("S1"), cMessageData::LineColour);
    EXPECT_EQ(newsLine().ItemColor("P1"), 0xF19000u);
    EXPECT_EQ(newsLine().ItemColor("M1"), 0xFFFFu);
    EXPECT_TRUE(newsLine().Scroll());
    EXPECT_EQ(newsLine().ScrollSpeed(), 2) << "SpeedNews defaults to 2";
    EXPECT_EQ(window.lines[0]->ListCount(), 0) << "the line-moves line is not touched";
}

// On the second refresh S1 to S3 and P1 are already shown, so only S4 to S8 count: five new
// stories, then P2, all added after the existing items.
TEST_F(MessagesCycleTest, ItemsAlreadyOnTheLineAreNotCountedAndNewOnesFollowAtTheEnd)
{
    answer(messagesAnswer({}), newsRange(3), promotionsAnswer({{1, "Promo 1"}}));
    cycle->tmMessages_Timer();
    answer(messagesAnswer({}), newsRange(8), promotionsAnswer({{1, "Promo 1"}, {2, "Promo 2"}}));
    for (int tick = 0; tick < 300; ++tick) {
        cycle->tmMessages_Timer();
    }

    EXPECT_EQ(keys(), QStringList({"S1", "S2", "S3", "P1", "S4", "S5", "S6", "S7", "S8", "P2"}));
}

// News now holds stories 1 and 5 and promotions are empty: S2, S3 and P4 lose their records and
// go, M6 keeps its message, and X9 and the lower-case s5 stay.
TEST_F(MessagesCycleTest, RemovalTakesOffItemsWhoseRecordIsGoneAndKeepsOtherLetters)
{
    for (const char* key : {"S1", "S2", "S3", "P4", "X9", "s5", "M6"}) {
        newsLine().AddItem(QStringLiteral("item ") + key, key);
    }
    answer(messagesAnswer({{6, "Still there"}}), newsAnswer({1, 5}), promotionsAnswer({}));
    cycle->tmMessages_Timer();

    EXPECT_EQ(keys(), QStringList({"S1", "X9", "s5", "M6"}));
}

// An empty news answer fails that request, so every S item goes while P2 and M3 keep their
// records; once all three feeds come back empty the line holds nothing and stops scrolling.
TEST_F(MessagesCycleTest, AFailedRequestEmptiesItsKindFromTheLine)
{
    for (const char* key : {"S1", "P2", "M3"}) {
        newsLine().AddItem(QStringLiteral("item ") + key, key);
    }
    answer(messagesAnswer({{3, "Kept"}}), "", promotionsAnswer({{2, "Kept"}}));
    cycle->tmMessages_Timer();

    EXPECT_EQ(keys(), QStringList({"P2", "M3"}));
    answer(messagesAnswer({}), newsRange(0), promotionsAnswer({}));
    for (int tick = 0; tick < 300; ++tick) {
        cycle->tmMessages_Timer();
    }
    EXPECT_EQ(keys(), QStringList());
    EXPECT_FALSE(newsLine().Scroll());
}

// ---- Alerts, balloons and sounds --------------------------------------------------------------

struct RaiseCase
{
    // One row of the raise table: the kind of record, its alert and balloon flags, the settings
    // file text, the global sound switch and what should follow.
    const char* name;
    bool promotion;
    bool alert, balloon;
    const char* ini;
    bool soundOn;
    bool expectAlert, expectBalloon, expectSound;
};

// Read across: an alert wins over a balloon and, if switched off, shows neither; a sound follows
// each added item unless its Play setting or the global switch turns it off; switching off a sound
// still lets the balloon show.
const RaiseCase kRaiseCases[] = {
    {"PromotionAlertWinsOverBalloon", true, true, true, "", true, true, false, true},
    {"PromotionAlertSwitchedOffShowsNeither", true, true, true, "[Alerts]\nAlertPromotion=0\n", true, false, false,
     true},
    {"PromotionBalloon", true, false, true, "", true, false, true, true},
    {"PromotionBalloonSwitchedOff", true, false, true, "[General]\nBalloonPromotion=0\n", true, false, false, true},
    {"PromotionNeitherOnlySounds", true, false, false, "", true, false, false, true},
    {"PromotionSoundSwitchedOff", true, false, false, "[Alerts]\nPlayPromotion=0\n", true, false, false, false},
    {"PromotionSoundsOffOverall", true, true, false, "", false, true, false, false},
    {"MessageAlert", false, true, true, "", true, true, false, true},
    {"MessageAlertSwitchedOff", false, true, false, "[Alerts]\nAlertMessage=0\n", true, false, false, true},
    {"MessageBalloon", false, false, true, "", true, false, true, true},
    {"MessageBalloonSwitchedOff", false, false, true, "[General]\nBalloonMessage=0\n", true, false, false, true},
    {"MessageSoundSwitchedOff", false, false, true, "[Alerts]\nPlayMessage=0\n", true, false, true, false},
    {"MessageSoundsOffOverall", false, false, true, "[Alerts]\nPlayMessage=1\n", false, false, true, false},
};

// Each case clears the recordings and the line, writes its settings, then builds a fresh cycle, so
// the raise for the single added item is the only one recorded.
TEST_F(MessagesCycleTest, AlertsBalloonsAndSoundsFollowTheRecordAndTheSettings)
{
    for (const RaiseCase& c : kRaiseCases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        window.balloons.clear();
        sounds.clear();
        newsLine().Clear();
        settings(c.ini);
        gSoundOn = c.soundOn;
        if (c.promotion) {
            answer(messagesAnswer({}), newsRange(0), promotionsAnswer({{7, "Free bet", c.alert, c.balloon, 2}}));
        } else {
            answer(messagesAnswer({{3, "Hello", c.alert, c.balloon, 1}}), newsRange(0), promotionsAnswer({}));
        }
        cycle.emplace(window.describe(), busy,
                      MessagesCycle::Services{
                          [this] { return std::make_unique<FakeWorker>(service); },
                          [this] { return InprocPtr<_DisplayMsg>(new FakePopup(alerts, livePopups)); },
                          {},
                      });
        cycle->tmMessages_Timer();

        ASSERT_EQ(newsLine().ListCount(), 1);
        ASSERT_EQ(alerts.size(), c.expectAlert ? 1u : 0u);
        if (c.expectAlert) {
            const AlertCall& a = alerts[0];
            EXPECT_EQ(a.FormX, window.form());
            EXPECT_EQ(a.MessageText, c.promotion ? "Free bet" : "Hello");
            // Promotion alerts stay for 60000 ms with 5 intervals; message alerts for 10000 ms
            // with 0.
            EXPECT_EQ(a.Duration, c.promotion ? 60000 : 10000);
            EXPECT_EQ(a.Intervals, c.promotion ? 5 : 0);
            EXPECT_EQ(a.Sound, 0);
            EXPECT_EQ(a.ItemData, QVariant(QString(c.promotion ? "P7" : "M3")));
            EXPECT_EQ(a.Color1, 0x1A0032u);
            EXPECT_EQ(a.Color2, 0x310063u);
            EXPECT_EQ(a.Angle, -100);
            EXPECT_EQ(a.ForeColor, 0xFFFFFFu);
        }
        // Checked for every case, including those with no alert, so a pop-up made and not shown
        // must still be released.
        EXPECT_EQ(livePopups, 0) << "the pop-up object is let go after the call";
        ASSERT_EQ(window.balloons.size(), c.expectBalloon ? 1u : 0u);
        if (c.expectBalloon) {
            const Balloon& b = window.balloons[0];
            EXPECT_EQ(b.icon, c.promotion ? 2 : 1);
            // A promotion balloon carries no text, only its title; a message balloon shows its
            // body trimmed.
            EXPECT_EQ(b.text, c.promotion ? "" : "Body");
            EXPECT_EQ(b.title, c.promotion ? "Free bet" : "Hello");
            EXPECT_EQ(b.milliseconds, 5000);
        }
        ASSERT_EQ(sounds.size(), c.expectSound ? 1u : 0u);
        if (c.expectSound) {
            EXPECT_EQ(sounds[0], gImagesPath + (c.promotion ? "/promo.wav" : "/msg.wav"));
        }
    }
}

// Scroll is recorded each time a sound plays or an alert is shown, so the test sees whether the
// line was already moving at that moment.
TEST_F(MessagesCycleTest, AFirstRefreshSetsItsLineMovingBeforeAnAlertOrSoundHoldsIt)
{
    // An alert returns only once it has slid in: the items already on the line must not stand
    // still meanwhile.
    QStringList moving;
    const auto note = [&](const QString& what) {
        moving.push_back(what + (newsLine().Scroll() ? " moving" : " still"));
    };
    SoundPlayer::setPlayer([&](const QString& path) { note(QFileInfo(path).fileName()); });
    cycle.emplace(window.describe(), busy,
                  MessagesCycle::Services{
                      [this] { return std::make_unique<FakeWorker>(service); },
                      [&] { return InprocPtr<_DisplayMsg>(new FakePopup(alerts, livePopups, [&] { note("alert"); })); },
                      {},
                  });
    answer(messagesAnswer({{3, "Hello", true}}), newsRange(6), promotionsAnswer({{7, "Free bet"}}));
    cycle->tmMessages_Timer();

    // The promotion's sound comes first, then the message's alert and sound; the line is moving at
    // all three.
    EXPECT_EQ(moving.join(", ").toStdString(), "promo.wav moving, alert moving, msg.wav moving");
    EXPECT_TRUE(newsLine().Scroll());
}

// Message 3 and promotion 8 have blank titles, so only S1 and P7 are added, and only P7 raises;
// its alert also holds back its balloon.
TEST_F(MessagesCycleTest, AnItemRaisesItsAlertOnlyWhenItIsAdded)
{
    // The blank title adds nothing: no colour lands on another item and nothing is raised for it.
    answer(messagesAnswer({{3, "   ", true, false}}), newsRange(1),
           promotionsAnswer({{7, "Free bet", true, true}, {8, "", true, true}}));
    cycle->tmMessages_Timer();
    EXPECT_EQ(keys(), QStringList({"S1", "P7"}));
    EXPECT_EQ(newsLine().ItemColor("S1"), cMessageData::LineColour);
    EXPECT_EQ(newsLine().ItemColor("P7"), 0xF19000u);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(sounds.size(), 1u);

    // The 301st tick refreshes again with the same answers; P7 is found already on the line, so
    // nothing new is raised.
    for (int tick = 0; tick < 300; ++tick) {
        cycle->tmMessages_Timer();
    }
    EXPECT_EQ(service.requests.size(), 6);
    EXPECT_EQ(alerts.size(), 1u) << "the next refresh finds it on the line";
    EXPECT_EQ(sounds.size(), 1u);
}

// Icon 9 is passed to the window as 0.
TEST_F(MessagesCycleTest, ABalloonIconOutsideTheTraysRangeShowsNone)
{
    answer(messagesAnswer({{3, "Hello", false, true, 9}}), newsRange(0), promotionsAnswer({}));
    cycle->tmMessages_Timer();
    ASSERT_EQ(window.balloons.size(), 1u);
    EXPECT_EQ(window.balloons[0].icon, 0);
}

// The popup factory returns an empty pointer, so no alert can be shown, yet the message is still
// added and its sound still plays.
TEST_F(MessagesCycleTest, ThePopupLibraryMissingShowsNoAlertButKeepsTheItem)
{
    cycle.emplace(window.describe(), busy,
                  MessagesCycle::Services{
                      [this] { return std::make_unique<FakeWorker>(service); },
                      [] { return InprocPtr<_DisplayMsg>(); },
                      {},
                  });
    answer(messagesAnswer({{3, "Hello", true}}), newsRange(0), promotionsAnswer({}));
    cycle->tmMessages_Timer();
    EXPECT_EQ(keys(), QStringList({"M3"}));
    EXPECT_EQ(sounds.size(), 1u);
}

// ---- Ticks, re-entry, time-out and missing line ----------------------------------------------

TEST_F(MessagesCycleTest, RefreshesOnTheFirstTickAndAfterEvery300CountedTicks)
{
    // The first tick refreshes at once; ticks 2 to 300 are only counted, and the 301st refreshes
    // again and restarts the count at 1.
    answer(messagesAnswer({}), newsRange(0), promotionsAnswer({}));
    cycle->tmMessages_Timer();
    EXPECT_EQ(service.requests.size(), 3);
    for (int tick = 2; tick <= 300; ++tick) {
        cycle->tmMessages_Timer();
    }
    EXPECT_EQ(service.requests.size(), 3);
    EXPECT_EQ(cycle->FeedsTickCount(), 300);
    cycle->tmMessages_Timer();
    EXPECT_EQ(service.requests.size(), 6);
    EXPECT_EQ(cycle->FeedsTickCount(), 1);
}

// The worker factory throws on the first tick; afterwards InFeedsTick reads false, so the next
// tick can refresh normally.
TEST_F(MessagesCycleTest, ARefreshLeftByAnExceptionDoesNotBlockTheNextOne)
{
    answer(messagesAnswer({}), newsRange(0), promotionsAnswer({}));
    bool fail = true;
    cycle.emplace(window.describe(), busy,
                  MessagesCycle::Services{
                      [&]() -> std::unique_ptr<WebServiceWorker> {
                          if (fail) {
                              throw std::runtime_error("no worker");
                          }
                          return std::make_unique<FakeWorker>(service);
                      },
                      [this] { return InprocPtr<_DisplayMsg>(new FakePopup(alerts, livePopups)); },
                      {},
                  });
    // The exception leaves the tick, so the cycle's in-tick state must be undone on the way out.
    EXPECT_THROW(cycle->tmMessages_Timer(), std::runtime_error);
    EXPECT_FALSE(cycle->InFeedsTick());
    fail = false;
    cycle->tmMessages_Timer();
    EXPECT_EQ(service.requests.size(), 3);
}

// beforeAnswer runs once for each of the three answers, inside the outer tick's wait; each nested
// tick only checks for closed windows, and the board window, no longer on the bar, is unloaded
// once.
TEST_F(MessagesCycleTest, ATickDuringARefreshOnlyLetsGoOfAClosedWindow)
{
    answer(messagesAnswer({}), newsRange(0), promotionsAnswer({}));
    window.boardOpen = true;
    window.bar = true;
    window.browserOpen = true;
    window.browser = true;
    int nested = 0;
    service.beforeAnswer = [&] {
        // The board window went back to the ticker while the refresh waits.
        window.bar = false;
        ++nested;
        cycle->tmMessages_Timer();
        EXPECT_TRUE(cycle->InFeedsTick());
    };
    cycle->tmMessages_Timer();

    EXPECT_EQ(nested, 3);
    EXPECT_EQ(service.requests.size(), 3) << "nested ticks start no refresh";
    EXPECT_EQ(cycle->FeedsTickCount(), 1) << "nested ticks are not counted";
    EXPECT_EQ(window.boardUnloads, 1);
    EXPECT_EQ(window.browserUnloads, 0) << "the browser window is still open";
    EXPECT_FALSE(cycle->InFeedsTick());
}

// Both windows are open and neither is shown: the first tick unloads only the board window, the
// second the browser window.
TEST_F(MessagesCycleTest, OneClosedWindowIsLetGoPerTickBoardFirst)
{
    answer(messagesAnswer({}), newsRange(0), promotionsAnswer({}));
    window.boardOpen = true;
    window.browserOpen = true;
    cycle->tmMessages_Timer();
    EXPECT_EQ(window.boardUnloads, 1);
    EXPECT_EQ(window.browserUnloads, 0);
    cycle->tmMessages_Timer();
    EXPECT_EQ(window.browserUnloads, 1);
}

// With gTimeOut 0 and the clock 5 ms before a second boundary, each unanswered request waits at
// most until that boundary; only messages are answered.
TEST_F(MessagesCycleTest, AnUnansweredRequestEndsAtItsTimeOutWithAnEmptyFeed)
{
    gTimeOut = 0;
    // Started 5 ms before a second boundary: the wait may last until that boundary.
    QDateTime clock(QDate(2025, 9, 14), QTime(12, 0, 0, 995));
    cycle.emplace(window.describe(), busy,
                  MessagesCycle::Services{
                      [this] { return std::make_unique<FakeWorker>(service); },
                      [this] { return InprocPtr<_DisplayMsg>(new FakePopup(alerts, livePopups)); },
                      [&clock] { return clock; },
                      // An answer comes from the event loop; none passes the whole wait.
                      [&clock](const std::function<bool()>& done, int timeoutMs) {
                          QCoreApplication::processEvents();
                          if (!done()) {
                              clock = clock.addMSecs(timeoutMs);
                          }
                      },
                  });
    // S1 and a stored story 1 stand for a news line from an earlier refresh; the timed-out news
    // request must empty the news list.
    newsLine().AddItem("old", "S1");
    NewsItem stale;
    stale.StoryID = 1;
    gNews = {stale};
    service.answers = {{"getMessagesNew", messagesAnswer({{2, "New"}})}};
    cycle->tmMessages_Timer();

    EXPECT_EQ(service.requests.size(), 3);
    // The news request timed out, so S1 goes with the emptied news list; only the answered message
    // M2 remains.
    EXPECT_EQ(keys(), QStringList({"M2"}));
    EXPECT_TRUE(busy.get()) << "the unanswered request's flag stays set until its late callback";
}

// Starting 400 ms past a second with a time-out of 5, the first wait lasts 5600 ms to the sixth
// boundary; each later request starts on a boundary and waits 6000 ms.
TEST_F(MessagesCycleTest, TheWaitRunsOnTheTestClock)
{
    // The same wait as the board cycle's: each unanswered request lasts to its sixth second boundary.
    gTimeOut = 5;
    QDateTime clock(QDate(2025, 9, 14), QTime(12, 0, 0, 400));
    QList<int> waits;
    cycle.emplace(window.describe(), busy,
                  MessagesCycle::Services{
                      [this] { return std::make_unique<FakeWorker>(service); },
                      {},
                      [&clock] { return clock; },
                      [&](const std::function<bool()>&, int timeoutMs) {
                          waits << timeoutMs;
                          clock = clock.addMSecs(timeoutMs);
                      },
                  });
    cycle->tmMessages_Timer();
    EXPECT_EQ(service.requests.size(), 3);
    EXPECT_EQ(waits, QList<int>({5600, 6000, 6000}));
}

// With the second object's value changed to 205 no news line is found, so FeedsLine reads 0; the
// requests still run and fill gNews, but no line changes and no alert is raised.
TEST_F(MessagesCycleTest, WithoutANewsLineTheRequestsStillRun)
{
    gModules[0].Objects[1].Action = 205;
    answer(messagesAnswer({{3, "Hello", true}}), newsRange(2), promotionsAnswer({}));
    cycle->tmMessages_Timer();
    EXPECT_EQ(service.requests.size(), 3);
    EXPECT_EQ(gNews.size(), 2);
    EXPECT_EQ(cycle->FeedsLine(), 0);
    EXPECT_EQ(window.lines[0]->ListCount(), 0);
    EXPECT_EQ(newsLine().ListCount(), 0);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(MessagesCycleTest, TheNewsLineIsFoundByItsTagAndTakesItsSpeedOnce)
{
    settings("[General]\nSpeedNews=5\n");
    window.tags = QStringList({"Reference=2", "Other=1;reference=1"});
    gModules[0].Objects[0].Action = 210;
    gModules[0].Objects[1].Action = 211;
    answer(messagesAnswer({}), newsRange(1), promotionsAnswer({}));
    cycle->tmMessages_Timer();
    EXPECT_EQ(cycle->FeedsLine(), 2);
    EXPECT_EQ(newsLine().ScrollSpeed(), 5);
    EXPECT_EQ(window.lines[0]->ScrollSpeed(), 3);

    // A speed changed after the first refresh survives later refreshes, so the setting is applied
    // once.
    newsLine().setScrollSpeed(7);
    for (int tick = 0; tick < 300; ++tick) {
        cycle->tmMessages_Timer();
    }
    EXPECT_EQ(newsLine().ScrollSpeed(), 7);
}

// Each case writes its setting and builds a fresh cycle: "4.6" rounds to 5, "4x" reads its leading
// 4, and "abc" or an empty value keep the default of 2.
TEST_F(MessagesCycleTest, TheNewsSpeedReadsAsTheLineSpeedDoes)
{
    // A speed that is no number keeps the default rather than stopping the line.
    const std::pair<const char*, int> cases[] = {{"abc", 2}, {"4.6", 5}, {"4x", 4}, {"", 2}};
    for (const auto& [text, speed] : cases) {
        settings(QByteArray("[General]\nSpeedNews=") + text + "\n");
        cycle.emplace(window.describe(), busy,
                      MessagesCycle::Services{[this] { return std::make_unique<FakeWorker>(service); }, {}, {}});
        answer(messagesAnswer({}), newsRange(1), promotionsAnswer({}));
        cycle->tmMessages_Timer();
        EXPECT_EQ(newsLine().ScrollSpeed(), speed) << text;
    }
}

// The desktop window builds its own cycle with itself as the form; its busy flag is given to the
// service so answers clear the right flag.
TEST_F(MessagesCycleTest, TheTickerWindowLetsGoOfItsClosedBrowserWindowAndAsksWithItself)
{
    frmDesktop desktop({[this] { return std::make_unique<FakeWorker>(service); }, {}});
    service.busy = &desktop.FeedsBusy;
    answer(messagesAnswer({}), newsRange(0), promotionsAnswer({}));
    QPointer<QWidget> browser = new QWidget;
    desktop.BrowserForm = browser;
    desktop.setBrowser(false);

    desktop.tmMessages_Timer();
    // The closed browser window is released with deferred deletion, so posted deletions must run
    // before the QPointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(desktop.BrowserForm.isNull());
    EXPECT_TRUE(browser.isNull());
    ASSERT_EQ(service.requests.size(), 3);
    EXPECT_EQ(service.requests[0].form, &desktop);
}

// startMs is the start's offset past a whole second, nowOffsetMs how long after the start the wait
// is asked for, and timeOut the setting in seconds.
struct WaitCase
{
    int startMs;
    int nowOffsetMs;
    int timeOut;
    int64_t expected;
};

// A wait ends at the (timeOut+1)th second boundary after the start: 250 ms in with 5 gives 6000 -
// 250 = 5750; it is never negative, and a negative time-out gives 0.
TEST(FeedWait, LastsUntilTheBoundaryAfterTheTimeOut)
{
    const WaitCase cases[] = {
        {250, 0, 5, 5750}, // ends when the sixth boundary has passed
        {0, 0, 5, 6000},   {999, 0, 0, 1}, {250, 750, 0, 0}, {250, 5749, 5, 1}, {250, 9000, 5, 0}, {250, 0, -1, 0},
    };
    const QDateTime second(QDate(2026, 3, 29), QTime(1, 59, 58), Qt::UTC);
    for (const WaitCase& c : cases) {
        const QDateTime start = second.addMSecs(c.startMs);
        EXPECT_EQ(requestWaitMilliseconds(start, start.addMSecs(c.nowOffsetMs), c.timeOut), c.expected)
            << c.startMs << " " << c.nowOffsetMs << " " << c.timeOut;
    }
}

// ---- MsgBack ----------------------------------------------------------------------------------

class MsgBackTest : public ::testing::Test
{
protected:
    // The local server answers each post to the service path with an empty setRead response, and
    // opened URLs are recorded instead of launched.
    void SetUp() override
    {
        server.onPost("/svc/Common.asmx", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                 "<soap:Body><setReadResponse xmlns=\"http://ws.example.com/Common\"/></soap:Body>"
                                 "</soap:Envelope>",
                                 "text/xml");
        });
        DK_PATH = server.url("/svc");
        DK_WS = "http://ws.example.com";
        gServerDomain = "sportsbook.example";
        gMachineID = "AA-BB-CC-DD-EE-01";
        Shell::setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        PromotionItem promotion;
        promotion.PromoID = 17;
        // %Domain% is replaced by gServerDomain when the page is opened.
        promotion.URL = "http://%Domain%/promos?id=17";
        PromotionItem unsafe;
        unsafe.PromoID = 18;
        // A URL that is not http or https is never opened, though its receipt is still sent.
        unsafe.URL = "file:///etc/passwd";
        gPromotions = {promotion, unsafe};
        MessageItem withoutPage;
        withoutPage.MessageId = 5;
        MessageItem withPage;
        withPage.MessageId = 6;
        withPage.URL = "https://sportsbook.example/inbox/6";
        gMessages = {withoutPage, withPage};
    }

    void TearDown() override
    {
        Shell::setUrlOpener({});
        gPromotions.clear();
        gMessages.clear();
        gServerDomain.clear();
    }

    // The pID and pType of every setRead the server received.
    QStringList receipts() const
    {
        // One entry per request the server received, in arrival order, as "pID pType".
        QStringList result;
        for (const TestHttpServer::Request& r : server.requests()) {
            const QString body = QString::fromStdString(r.body);
            // Takes the text between the first opening and closing tags of the given name; an
            // absent element gives an empty string.
            const auto element = [&](const QString& name) {
                return body.section("<" + name + ">", 1, 1).section("</" + name + ">", 0, 0);
            };
            result << element("pID") + " " + element("pType");
        }
        return result;
    }

    TestHttpServer server;
    QStringList opened;
};

struct MsgBackCase
{
    const char* name;
    QVariant itemData;
    QStringList opened;
    QStringList receipts;
};

TEST_F(MsgBackTest, OpensThePageOfTheRecordAndSendsTheReceipt)
{
    // The key's first letter is the type, sent as written, and the rest is the id; a missing
    // record still gets its receipt. A zero id, a key that is not a letter and a number, no item
    // data or an id too large to read send nothing.
    const MsgBackCase cases[] = {
        {"PromotionWithDomain", QString("P17"), {"http://sportsbook.example/promos?id=17"}, {"17 P"}},
        {"LowerCaseLetter", QString("p17"), {"http://sportsbook.example/promos?id=17"}, {"17 p"}},
        {"MessageWithoutPage", QString("M5"), {}, {"5 M"}},
        {"MessageWithPage", QString("M6"), {"https://sportsbook.example/inbox/6"}, {"6 M"}},
        {"NotHttp", QString("P18"), {}, {"18 P"}},
        {"MissingKey", QString("P99"), {}, {"99 P"}},
        {"NewsStory", QString("S4"), {}, {"4 S"}},
        {"ZeroId", QString("S0"), {}, {}},
        {"CloseBox", QString("MiscEv"), {}, {}},
        {"NoItemData", QVariant(), {}, {}},
        {"TooLarge", QString("P99999999999"), {}, {}},
    };
    for (const MsgBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        server.clearRequests();
        MessagesCycle::MsgBack(c.itemData);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(receipts(), c.receipts);
    }
}

} // namespace
