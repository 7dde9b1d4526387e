/*
 * Drives the demo server through the ticker's own SOAP client, request helpers and parsers. It
 * checks that each data method answers with records, that reporting calls change the server's
 * sportsbook, that criteria select games, and that lines move as the fixture's clock is advanced.
 * It also checks that bad requests, switched behaviours, the request log, the WSDL and the browser
 * pages behave as the ticker needs. Each test starts from DemoFixture's SetUp, so the server is
 * already running and the endpoint and namespace point at it; a test that depends on global
 * identities such as gMachineID sets them itself.
 */
#include "BoardParsers.h"
#include "DemoFixture.h"
#include "FeedParsers.h"
#include "HttpTransfer.h"
#include "Layouts.h"
#include "LineFormat.h"
#include "ModuleObjects.h"
#include "SoapService.h"
#include "WebService.h"
#include "XmlDocument.h"

#include <QElapsedTimer>
#include <QSet>

#include <functional>

namespace {

using DemoService = DemoFixture;

// Wraps criteria text as the single pCriteria argument the board and line methods take; empty text
// gives an empty argument, not a missing one.
QList<NameValuePair> criteria(const QString& text)
{
    return {{QStringLiteral("pCriteria"), text}};
}

// Criteria naming six sports: four with one league each, and Soccer and Other Sports with every
// league.
const QString kEverySport = QStringLiteral("(%Sport% = 'Basketball' And %League% = 'NBA') Or (%Sport% = 'Baseball' "
                                           "And %League% = 'MLB') Or (%Sport% = 'Hockey' And %League% = 'NHL') Or "
                                           "(%Sport% = 'Soccer') Or (%Sport% = 'Other Sports') Or (%Sport% = "
                                           "'Football' And %League% = 'NFL')");

TEST_F(DemoService, EveryDataMethodAnswersRecordsThroughTheTickersClientAndParsers)
{
    // Each case names a method, its arguments, and a parser call that counts the records in the
    // answer.
    struct Case
    {
        const char* method;
        QList<NameValuePair> args;
        std::function<qsizetype(const XmlDocument*)> records;
    };
    const Case cases[] = {
        {"getObjectsByModule",
         {{"pModule", "100"}},
         [](const XmlDocument* d) { return ParseObjectsByModule(d).size(); }},
        {"getObjectsByModule",
         {{"pModule", "108"}},
         [](const XmlDocument* d) { return ParseObjectsByModule(d).size(); }},
        {"getObjectsByModule",
         {{"pModule", "104"}},
         [](const XmlDocument* d) { return ParseObjectsByModule(d).size(); }},
        {"getBoard", criteria(kEverySport), [](const XmlDocument* d) { return ParseBoard(d).size(); }},
        {"getLinesChanges", criteria(kEverySport), [](const XmlDocument* d) { return ParseLinesChanges(d).size(); }},
        {"getMessagesNew",
         {{"pMac", "0A-1B-2C-3D-4E-5F"}, {"pSerial", "C0DE-F00D"}, {"pVersion", "1.0.0"}},
         [](const XmlDocument* d) { return ParseMessagesNew(d).size(); }},
        {"getNewsHeadLines", {}, [](const XmlDocument* d) { return ParseNewsHeadLines(d).size(); }},
        {"getPromotionTitles",
         {{"pMac", "0A-1B-2C-3D-4E-5F"}},
         [](const XmlDocument* d) { return ParsePromotionTitles(d).size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // An empty result means the call gave no document to parse.
        const std::optional<XmlDocument> doc =
            CallWebService(endPoint(), serviceNamespace(), QLatin1String(c.method), c.args);
        ASSERT_TRUE(doc.has_value());
        // Only that the answer is not empty is checked: every method must give at least one parsed
        // record.
        EXPECT_GT(c.records(&*doc), 0);
    }
}

TEST_F(DemoService, TheReportingCallsAreAnsweredAndTakeEffect)
{
    // The reporting calls take their identities from these globals, and the customer is then
    // looked up under the serial.
    gVolumeSerial = QStringLiteral("C0DE-F00D");
    gMachineID = QStringLiteral("0A-1B-2C-3D-4E-5F");
    EXPECT_TRUE(CallSignup());
    EXPECT_TRUE(CallSendEMail("Ada", "Byron", "ada@example.com", "support", "Hello & <welcome>"));
    EXPECT_TRUE(CallUpdateCustomer("Ada", "Byron", "ada@example.com", "PROMO7"));
    // The server's sportsbook is read directly, outside SOAP, to see each call's effect.
    const std::optional<DemoCustomer> customer = server->sportsbook().customer(gVolumeSerial);
    ASSERT_TRUE(customer.has_value());
    EXPECT_EQ(customer->email, "ada@example.com");
    EXPECT_EQ(customer->code, "PROMO7");

    // A message marked read is no longer new for that machine, and still new for another.
    const QList<DemoMessage> before = server->sportsbook().newMessages(gMachineID, base);
    ASSERT_FALSE(before.isEmpty());
    // Marking one message read must lower this machine's count by exactly one and leave another
    // machine's count unchanged.
    EXPECT_TRUE(CallSetRead(before.first().id, "M"));
    EXPECT_EQ(server->sportsbook().newMessages(gMachineID, base).size(), before.size() - 1);
    EXPECT_EQ(server->sportsbook().newMessages("11-22-33-44-55-66", base).size(), before.size());
}

// The ticker sends its details under the volume serial and opens the account tab with its
// Machine ID; the page shows them once a call carrying both has paired the two.
TEST_F(DemoService, TheAccountTabShowsTheDetailsTheTickerSent)
{
    QString accountAddress;
    // The last BrowserPage object of the account module gives the page address.
    // ReplacePlaceholders fills it on every fetch, so later changes to gMachineID take effect.
    for (const LayoutObject& o : Layouts::module(Layouts::kAccount)) {
        accountAddress = o.action == Layouts::BrowserPage ? o.url : accountAddress;
    }
    ASSERT_FALSE(accountAddress.isEmpty());
    // A failed fetch is recorded as a test failure, but the body text is still returned.
    const auto accountPage = [&] {
        const HttpReply reply = HttpTransfer({}).get(ReplacePlaceholders(accountAddress));
        EXPECT_TRUE(reply.ok());
        return QString::fromUtf8(reply.body);
    };

    struct Case
    {
        const char* pairedBy;
        std::function<void()> pair;
        QString machineId;
        QString serial;
    };
    // Two ways of pairing: a sign-up, or a messages request carrying both identities. Each case
    // has its own machine and serial, so the first pairing cannot show on the second page.
    const Case cases[] = {
        {"sign-up", [] { EXPECT_TRUE(CallSignup()); }, "0A-1B-2C-3D-4E-5F", "C0DE-F00D"},
        {"messages request",
         [] {
             EXPECT_TRUE(CallWebService(DK_PATH + QLatin1String("/Common.asmx"), DK_WS + QLatin1String("/Common"),
                                        "getMessagesNew",
                                        {{"pMac", gMachineID}, {"pSerial", gVolumeSerial}, {"pVersion", "1.0.0"}})
                             .has_value());
         },
         "11-22-33-44-55-66", "AB12-CD34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairedBy);
        gMachineID = c.machineId;
        gVolumeSerial = c.serial;
        // The details are sent under the serial first, and the page must not show them until the
        // pairing step has run. The case's label doubles as the surname, so the page shows which
        // pairing it came from.
        EXPECT_TRUE(CallUpdateCustomer("Ada", c.pairedBy, "ada@example.com", "PROMO7"));
        EXPECT_TRUE(accountPage().contains("No personal details yet")) << "shown before the pairing";
        c.pair();
        const QString page = accountPage();
        EXPECT_TRUE(page.contains(QStringLiteral("Ada %1<br>ada@example.com").arg(c.pairedBy))) << page.toStdString();
    }
    // Another machine does not see them.
    gMachineID = QStringLiteral("99-99-99-99-99-99");
    EXPECT_TRUE(accountPage().contains("No personal details yet"));
}

TEST_F(DemoService, TheMessagesAnswerCarriesTheMachinesIdentityAndAlertsAndBalloons)
{
    // The request names another machine than these globals. After the call and parse, the globals
    // must hold that machine's identity, so it came back in the answer.
    gMachineID = QStringLiteral("00-00-00-00-00-00");
    gVolumeSerial = QStringLiteral("0000-0000");
    const std::optional<XmlDocument> doc =
        CallWebService(endPoint(), serviceNamespace(), "getMessagesNew",
                       {{"pMac", "11-22-33-44-55-66"}, {"pSerial", "AB12-CD34"}, {"pVersion", "1.0.0"}});
    ASSERT_TRUE(doc.has_value());
    const QList<MessageItem> messages = ParseMessagesNew(&*doc);
    EXPECT_EQ(gMachineID, "11-22-33-44-55-66");
    EXPECT_EQ(gVolumeSerial, "AB12-CD34");
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const MessageItem& m) { return m.Alert; }));
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const MessageItem& m) { return m.Balloon; }));

    // Mail keeps arriving during a long run.
    advanceMinutes(10);
    const std::optional<XmlDocument> later =
        CallWebService(endPoint(), serviceNamespace(), "getMessagesNew", {{"pMac", "11-22-33-44-55-66"}});
    ASSERT_TRUE(later.has_value());
    EXPECT_GT(ParseMessagesNew(&*later).size(), messages.size());
}

TEST_F(DemoService, BoardAndLineChangesHoldOnlyTheGamesTheCriteriaAskFor)
{
    struct Case
    {
        const char* criteria;
        QSet<QString> sportsAndLeagues;
    };
    // Each case lists exactly the sport and league pairs the board must show; a sport with no
    // league brings every league the server has for it, such as four soccer leagues.
    const Case cases[] = {
        {"(%Sport% = 'Football' And %League% = 'NFL')", {"Football/NFL"}},
        {"(%Sport% = 'Hockey' And %League% = 'NCAA')", {"Hockey/NCAA"}},
        {"(%Sport% = 'Basketball' And %League% = 'NCAA') Or (%Sport% = 'Baseball' And %League% = 'NCAA Base')",
         {"Basketball/NCAA", "Baseball/NCAA Base"}},
        {"(%Sport% = 'Soccer')", {"Soccer/EPL", "Soccer/ESP", "Soccer/ITA", "Soccer/GER"}},
        {"(%Sport% = 'Other Sports')", {"Other Sports/Tennis", "Other Sports/Boxing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criteria);
        const std::optional<XmlDocument> board =
            CallWebService(endPoint(), serviceNamespace(), "getBoard", criteria(QLatin1String(c.criteria)));
        ASSERT_TRUE(board.has_value());
        QSet<QString> seen;
        for (const BoardGame& game : ParseBoard(&*board)) {
            // A set of pairs lets one comparison show that nothing outside the criteria appears
            // and nothing listed is missing.
            seen.insert(game.Sport + QLatin1Char('/') + game.League);
            // The served day and time of day put together are the start the minutes count down to.
            EXPECT_GT(game.TimeLeft, 0);
            // For example, a game on the base day at 11:00 is 90 minutes after the 9:30 base, so
            // its TimeLeft must be 90; the clock has not moved in this test.
            EXPECT_EQ(base.secsTo(QDateTime(game.GameDate.date(), game.GameTime)) / 60, game.TimeLeft);
        }
        EXPECT_EQ(seen, c.sportsAndLeagues);

        const std::optional<XmlDocument> lines =
            CallWebService(endPoint(), serviceNamespace(), "getLinesChanges", criteria(QLatin1String(c.criteria)));
        ASSERT_TRUE(lines.has_value());
        for (const LineChange& line : ParseLinesChanges(&*lines)) {
            // Line changes are only checked to lie inside the chosen set, so an empty answer
            // passes.
            EXPECT_TRUE(c.sportsAndLeagues.contains(line.Sport + QLatin1Char('/') + line.League));
        }
    }

    // No sport chosen: nothing to show, and no fault.
    const std::optional<XmlDocument> none = CallWebService(endPoint(), serviceNamespace(), "getBoard", criteria({}));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(ParseBoard(&*none).isEmpty());
}

TEST_F(DemoService, LinesMoveAsTimePassesAndReportHowLongAgo)
{
    // Fetches line changes for every sport at the clock's current offset; a failed call yields an
    // empty list, which the first assertion catches.
    const auto lines = [&] {
        const std::optional<XmlDocument> doc =
            CallWebService(endPoint(), serviceNamespace(), "getLinesChanges", criteria(kEverySport));
        return doc ? ParseLinesChanges(&*doc) : QList<LineChange>();
    };
    const QList<LineChange> first = lines();
    ASSERT_FALSE(first.isEmpty());
    for (const LineChange& l : first) {
        EXPECT_TRUE(l.HasSpread && l.HasMoney && l.HasTotal);
        EXPECT_EQ(l.Teams.size(), 2);
        // The most recent of the three last-change values must fall within 60, as each line has
        // moved lately.
        EXPECT_LE(std::min({l.LastPSChange, l.LastMLChange, l.LastTTChange}), 60);
    }
    advanceMinutes(3);
    const QList<LineChange> later = lines();
    const bool freshMove = std::any_of(later.begin(), later.end(), [](const LineChange& l) {
        // After the clock moves 3 minutes, some line must show a change under 3, so lines also
        // move in the new time and not only before it.
        return std::min({l.LastPSChange, l.LastMLChange, l.LastTTChange}) < 3;
    });
    EXPECT_TRUE(freshMove);
}

TEST_F(DemoService, BadRequestsGetASoapFault)
{
    struct Case
    {
        const char* name;
        QString nameSpace;
        const char* method;
        QList<NameValuePair> args;
    };
    // Each case is a fault the server must raise itself: a method it lacks, a namespace not its
    // own, criteria ParseCriteria refuses, and a module that does not read as a number.
    const Case cases[] = {
        {"unknown method", serviceNamespace(), "getEverything", {}},
        {"wrong namespace", QStringLiteral("http://tempuri.org"), "getBoard", criteria({})},
        {"criteria that are not the ticker's", serviceNamespace(), "getBoard", criteria("1=1; --")},
        {"a module number that is no number", serviceNamespace(), "getObjectsByModule", {{"pModule", "ticker"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SendSoapRequest reports the kind of answer, so a fault can be told apart from a body or
        // from no answer at all.
        const SoapAnswer answer = SendSoapRequest(endPoint(), c.nameSpace, QLatin1String(c.method), c.args, {});
        EXPECT_EQ(answer.kind, SoapAnswer::Kind::Fault);
    }

    // Text that is no SOAP message at all.
    for (const QByteArray& body : {QByteArray("not xml"), QByteArray("<a/>")}) {
        // Posted raw, with no SOAP envelope; the server must still answer with status 500 and a
        // well-formed fault document.
        const HttpReply reply = HttpTransfer({}).post(endPoint(), body, {"Content-Type: text/xml"});
        EXPECT_EQ(reply.status, 500);
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(QString::fromUtf8(reply.body)));
        EXPECT_TRUE(reply.body.contains("faultstring"));
    }
}

TEST_F(DemoService, FaultDelayAndDropSwitchesActOnTheirMethodOnly)
{
    // The effects checked below read these triples as a delay in milliseconds, a fault switch and
    // a drop switch: getBoard faults, getNewsHeadLines gets no answer, and getPromotionTitles
    // waits 400 ms.
    server->setBehaviour("getBoard", {0, true, false});
    server->setBehaviour("getNewsHeadLines", {0, false, true});
    server->setBehaviour("getPromotionTitles", {400, false, false});

    EXPECT_EQ(SendSoapRequest(endPoint(), serviceNamespace(), "getBoard", criteria(kEverySport), {}).kind,
              SoapAnswer::Kind::Fault);
    EXPECT_EQ(SendSoapRequest(endPoint(), serviceNamespace(), "getNewsHeadLines", {}, {}).kind, SoapAnswer::Kind::None);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(SendSoapRequest(endPoint(), serviceNamespace(), "getPromotionTitles", {{"pMac", "x"}}, {}).kind,
              SoapAnswer::Kind::Body);
    EXPECT_GE(timer.elapsed(), 400);
    // getLinesChanges has no switch set and answers normally, so one method's switches do not
    // reach the others.
    EXPECT_EQ(SendSoapRequest(endPoint(), serviceNamespace(), "getLinesChanges", criteria(kEverySport), {}).kind,
              SoapAnswer::Kind::Body);

    // An empty behaviour clears the switch.
    server->setBehaviour("getBoard", {});
    EXPECT_EQ(SendSoapRequest(endPoint(), serviceNamespace(), "getBoard", criteria(kEverySport), {}).kind,
              SoapAnswer::Kind::Body);
}

TEST_F(DemoService, TheLogHasOneLinePerRequestWithItsSoapMethod)
{
    // The log also holds the GET of desktop.asp made by the fixture's start-up, so two calls give
    // three lines.
    CallWebService(endPoint(), serviceNamespace(), "getNewsHeadLines", {});
    server->setBehaviour("getBoard", {0, true, false});
    // The result is not used; a faulted call is logged with (fault) after its method name.
    CallWebService(endPoint(), serviceNamespace(), "getBoard", criteria({}));
    const QStringList log = server->requestLog();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(0), "GET /desktop.asp");
    EXPECT_EQ(log.at(1), "POST /Common.asmx getNewsHeadLines");
    EXPECT_EQ(log.at(2), "POST /Common.asmx getBoard (fault)");
}

TEST_F(DemoService, TheWsdlIsWellFormedAndDescribesTheTenMethods)
{
    const HttpReply reply = HttpTransfer({}).get(endPoint() + QLatin1String("?WSDL"));
    ASSERT_TRUE(reply.ok());
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QString::fromUtf8(reply.body)));

    QStringList operations;
    QString location;
    // Recursive walk that passes down each node's parent name, so only operations directly under
    // portType count, not those repeated under a binding.
    std::function<void(const XmlNode&, const QString&)> walk = [&](const XmlNode& node, const QString& parent) {
        if (node.nodeName() == QLatin1String("wsdl:operation") && parent == QLatin1String("wsdl:portType")) {
            for (const XmlNode& a : node.attributes()) {
                // Adds the value of the name attribute, and nothing for other attributes.
                operations += a.nodeName() == QLatin1String("name") ? QStringList{a.nodeValue()} : QStringList{};
            }
        }
        if (node.nodeName() == QLatin1String("soap:address")) {
            // The address is taken from the first attribute of soap:address.
            location = node.attributes().front().nodeValue();
        }
        for (const XmlNode& child : node.childNodes()) {
            walk(child, node.nodeName());
        }
    };
    walk(doc.node(), {});
    // The operations must match methodNames() in order as well as in number.
    EXPECT_EQ(operations, SoapService::methodNames());
    EXPECT_EQ(operations.size(), 10);
    EXPECT_EQ(location, endPoint());
}

TEST_F(DemoService, PagesShowTheGamesNewsAndPromotionsTheTickerOpens)
{
    const std::optional<XmlDocument> board = CallWebService(
        endPoint(), serviceNamespace(), "getBoard", criteria("(%Sport% = 'Baseball' And %League% = 'NCAA Base')"));
    ASSERT_TRUE(board.has_value());
    const QList<BoardGame> games = ParseBoard(&*board);
    ASSERT_FALSE(games.isEmpty());

    struct Case
    {
        QString address;
        const char* shows;
    };
    // Each address is built on DK_WB and its page must contain a marker text. The last two cases
    // check that text is served HTML-escaped, both from the server's own data and from a query
    // value.
    const Case cases[] = {
        {DK_WB + QStringLiteral("?gid=%1&tck=1&gtype=1").arg(games.first().GameNum), "Money line"},
        {DK_WB + QStringLiteral("?tabid=NewsLetter&sid=5503&tck=1"), "third straight shutout"},
        {DK_WB + QStringLiteral("?tabid=Promotions&pid=101"), "Parlay boost"},
        {DK_WB + QStringLiteral("?tabid=Lines"), "Texas A&amp;M"},
        {DK_WB + QStringLiteral("?tabid=Account&mac=<b>"), "&lt;b&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const HttpReply reply = HttpTransfer({}).get(c.address);
        ASSERT_TRUE(reply.ok());
        EXPECT_TRUE(reply.body.contains(c.shows));
    }
}

TEST_F(DemoService, EveryBrowserTabOpensAModuleWithABrowserPageAndAClose)
{
    for (const LayoutObject& tab : Layouts::module(Layouts::kTicker)) {
        // Only the ticker's browser-window hot spots are taken; their url holds the number of the
        // module they open.
        if (tab.action != Layouts::BrowserWindow) {
            continue;
        }
        SCOPED_TRACE(tab.url.toStdString());
        const std::optional<XmlDocument> doc =
            CallWebService(endPoint(), serviceNamespace(), "getObjectsByModule", {{"pModule", tab.url}});
        ASSERT_TRUE(doc.has_value());
        QSet<int> actions;
        for (const ModuleObject& o : ParseObjectsByModule(&*doc)) {
            // Every object returned must belong to the requested module, and among them must be a
            // browser page and a close action.
            EXPECT_EQ(o.Module, tab.url.toInt());
            actions.insert(o.Action);
        }
        EXPECT_TRUE(actions.contains(Layouts::BrowserPage) && actions.contains(Layouts::Close));
    }
}

} // namespace
