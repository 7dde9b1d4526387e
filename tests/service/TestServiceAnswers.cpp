/*
 * Feeds stored SOAP replies from tests/data/soap through a local server and the SOAP client, then
 * checks what each feed parser extracts. The fixture routes every POST to Common.asmx by the
 * method named at the end of the SOAPAction header; an unknown method gets 404 and "fault" gets
 * 500. Other tests run the six parsers through the shared parsers() table. Each parser must return
 * nothing for a missing, faulted, unloaded or wrongly shaped document, cap its rows, and keep its
 * result when the Pump hook runs handlers mid-parse. TearDown clears the hook and the globals that
 * parsers or handlers set.
 */
#include "BoardParsers.h"
#include "FeedParsers.h"
#include "ModuleObjects.h"
#include "Pump.h"
#include "SoapFixtures.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WebService.h"
#include "mMain.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

using namespace SoapFixtures;

namespace {

// One row of the table: the method, the name of its result element, one row that parser accepts,
// and a callable that parses a document and returns the row count.
struct Parser
{
    const char* method;
    const char* resultName;
    const char* row;
    std::function<qsizetype(const XmlDocument*)> rows;
    // The most rows a result may hold; one more makes it a failed parse. The feeds count rows
    // in 16 bits.
    qsizetype most = 32766;
};

const std::vector<Parser>& parsers()
{
    // Built once on first call. Only the objects parser passes kMaxModuleObjects as its limit; the
    // others keep the default.
    static const std::vector<Parser> all = {
        {"getObjectsByModule", "getObjectsByModuleResult", "<Table><Object>1</Object></Table>",
         [](const XmlDocument* d) { return ParseObjectsByModule(d).size(); }, kMaxModuleObjects},
        {"getBoard", "getBoardResult", "<Game GameNum='1'/>",
         [](const XmlDocument* d) { return ParseBoard(d).size(); }},
        {"getLinesChanges", "getLinesChangesResult", "<row GameNum='1'/>",
         [](const XmlDocument* d) { return ParseLinesChanges(d).size(); }},
        {"getMessagesNew", "getMessagesNewResult", "<Table><MessageId>1</MessageId></Table>",
         [](const XmlDocument* d) { return ParseMessagesNew(d).size(); }},
        {"getNewsHeadLines", "getNewsHeadLinesResult", "<Table><StoryID>1</StoryID></Table>",
         [](const XmlDocument* d) { return ParseNewsHeadLines(d).size(); }},
        {"getPromotionTitles", "getPromotionTitlesResult", "<Table><PromoID>1</PromoID></Table>",
         [](const XmlDocument* d) { return ParsePromotionTitles(d).size(); }},
    };
    return all;
}

// A failed load is recorded as a test failure, but the empty document is still returned so the
// caller goes on.
XmlDocument load(const QString& text)
{
    XmlDocument doc;
    EXPECT_TRUE(doc.loadXML(text)) << text.toStdString();
    return doc;
}

// Serves the stored reply of each method (tests/data/soap/<method>.xml) as the service would, a
// fault with status 500, and reads it through the SOAP client.
class ServiceAnswers : public ::testing::Test
{
protected:
    ServiceAnswers()
    {
        // The proxy is turned off so the client connects straight to the local server that DK_PATH
        // now names.
        gProxyEnable = false;
        DK_PATH = server.url("/svc");
        DK_WS = "http://ws.example.com";
        server.onPost("/svc/Common.asmx", [this](const httplib::Request& request, httplib::Response& response) {
            // SOAPAction: "<namespace>/<method>"
            std::string action = request.get_header_value("SOAPAction");
            std::erase(action, '"');
            // rfind takes the last slash; for a header without one, npos + 1 wraps to 0 and the
            // whole value is used as the method.
            const std::string method = action.substr(action.rfind('/') + 1);
            const auto reply = replies.find(method);
            // A method without a stored reply gets 404 with an empty body; "fault" gets 500 and
            // every other stored method gets 200.
            response.status = reply == replies.end() ? 404 : method == "fault" ? 500 : 200;
            response.set_content(reply == replies.end() ? std::string() : reply->second.toStdString(),
                                 "text/xml; charset=utf-8");
        });
    }

    // What the client hands the parser for Method's reply.
    XmlDocument answer(const char* method)
    {
        const auto doc = CallWebService(DK_PATH + "/Common.asmx", DK_WS + "/Common", method, {});
        EXPECT_TRUE(doc.has_value()) << method;
        // When the call fails, the expectation above records it and an empty document is returned
        // instead.
        return doc.value_or(XmlDocument());
    }

    // What the worker hands the parser for a fault: "<Error>", the fault element, "</Error>".
    XmlDocument errorDocument()
    {
        const SoapAnswer answer =
            SendSoapRequest(DK_PATH + "/Common.asmx", DK_WS + "/Common", "fault", {}, InternetSettings{});
        EXPECT_EQ(answer.kind, SoapAnswer::Kind::Fault);
        XmlDocument doc;
        // The caller later checks that Error is the first child, so parsers see the same shape
        // they get from a failing call.
        EXPECT_TRUE(doc.loadXML("<Error>" + answer.element.xml() + "</Error>"));
        return doc;
    }

    void TearDown() override
    {
        Pump::setHook({});
        gMachineID.clear();
        gVolumeSerial.clear();
        gBoard.clear();
        gLines.clear();
    }

    TestHttpServer server;
    // Loaded once per fixture from the data folder; the key is the method name the POST handler
    // looks up.
    std::map<std::string, QByteArray> replies = [] {
        std::map<std::string, QByteArray> all;
        for (const char* method : {"getObjectsByModule", "getBoard", "getLinesChanges", "getMessagesNew",
                                   "getNewsHeadLines", "getPromotionTitles", "fault"}) {
            all[method] = TestSupport::readFile(TestSupport::dataPath(QStringLiteral("soap/%1.xml").arg(method)));
        }
        return all;
    }();
};

TEST_F(ServiceAnswers, ObjectsOfAModule)
{
    const XmlDocument doc = answer("getObjectsByModule");
    const auto objects = ParseObjectsByModule(&doc);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0].Component, 2);
    EXPECT_EQ(objects[0].Image, "ticker.bmp");
    EXPECT_EQ(objects[1].Action, 205);
    EXPECT_EQ(objects[1].Tip, "Promotions & bonuses");
    EXPECT_EQ(objects[1].URL, "104");
    EXPECT_EQ(objects[1].Coordenates, "10,4;58,4;58,20;10,20");
    EXPECT_EQ(objects[2].Coordenates, "FontName=Arial;FontSize=9;ForeColor=16777215");
    // The third object has no URL in the stored reply, and that reads as a null QString.
    EXPECT_EQ(objects[2].URL, QString());
}

TEST_F(ServiceAnswers, Board)
{
    const XmlDocument doc = answer("getBoard");
    const auto games = ParseBoard(&doc);
    ASSERT_EQ(games.size(), 3);
    EXPECT_EQ(games[0].GameNum, 453);
    // The date carries no time of day, so it compares as midnight UTC, while the kick-off time is
    // kept in GameTime.
    EXPECT_EQ(games[0].GameDate, QDateTime(QDate(2024, 9, 15), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(games[0].GameTime, QTime(13, 0));
    EXPECT_EQ(games[1].LeagueName, "Italy - Serie A");
    EXPECT_EQ(games[2].League, "MLB");
    EXPECT_EQ(games[2].TimeLeft, 5);
}

TEST_F(ServiceAnswers, LineChanges)
{
    const XmlDocument doc = answer("getLinesChanges");
    const auto result = ParseLinesChanges(&doc);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].Teams[0].Team, "Chicago Bears");
    EXPECT_EQ(result[0].LastTTChange, 500);
    EXPECT_TRUE(result[0].HasTotal);
    EXPECT_EQ(result[1].GameNum, 771);
    EXPECT_EQ(result[1].Teams[0].NSS, "1");
    EXPECT_EQ(result[1].Teams[1].NSS, "2");
    EXPECT_FLOAT_EQ(result[1].TotalPoints, 44.5f); // carried from the football row
    EXPECT_EQ(result[1].LastPSChange, 12);
}

TEST_F(ServiceAnswers, Messages)
{
    const XmlDocument doc = answer("getMessagesNew");
    const auto result = ParseMessagesNew(&doc);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].MessageId, 31);
    EXPECT_TRUE(result[0].Alert);
    EXPECT_TRUE(result[1].Alert);
    EXPECT_TRUE(result[1].Balloon);
    EXPECT_EQ(result[1].URL, "http://www.example.com/bonus.asp?m=31");
    // After this reply is read and parsed, the globals hold the machine id and volume serial it
    // carries; TearDown clears them.
    EXPECT_EQ(gMachineID, "0A-1B-2C-3D-4E-5F");
    EXPECT_EQ(gVolumeSerial, "C0DE-F00D");
}

TEST_F(ServiceAnswers, NewsAndPromotions)
{
    const XmlDocument newsDoc = answer("getNewsHeadLines");
    const auto headlines = ParseNewsHeadLines(&newsDoc);
    ASSERT_EQ(headlines.size(), 2);
    EXPECT_EQ(headlines[1].HeadLine, "Rain delay expected in Boston");
    EXPECT_EQ(headlines[1].GameDate, QDateTime(QDate(2024, 9, 14), QTime(19, 5), Qt::UTC));

    const XmlDocument promoDoc = answer("getPromotionTitles");
    const auto promos = ParsePromotionTitles(&promoDoc);
    ASSERT_EQ(promos.size(), 2);
    EXPECT_EQ(promos[0].URL, "%Domain%/promos.asp?id=%PromoID%");
    // The second promotion carries the same URL template as the first, with its placeholders left
    // unexpanded.
    EXPECT_EQ(promos[1].URL, promos[0].URL);
    EXPECT_FALSE(promos[1].Alert);
}

TEST_F(ServiceAnswers, EveryParserFindsNothingOutsideItsResultChain)
{
    const XmlDocument fault = errorDocument();
    ASSERT_EQ(fault.firstChild().nodeName(), "Error");
    // The template leaves %2 open; each case below fills it with a differently shaped result
    // inside the service namespace.
    const QString body = QStringLiteral("<soap:Body xmlns:soap='http://schemas.xmlsoap.org/soap/envelope/'>"
                                        "<r xmlns='%1'>%2</r></soap:Body>")
                             .arg(kServiceNamespace);
    for (const Parser& p : parsers()) {
        const QString name = QLatin1String(p.resultName);
        const QString row = QLatin1String(p.row);
        SCOPED_TRACE(p.method);
        EXPECT_EQ(p.rows(nullptr), 0);
        EXPECT_EQ(p.rows(&fault), 0);
        const XmlDocument notLoaded;
        EXPECT_EQ(p.rows(&notLoaded), 0);

        // An upper-cased result name still gives its one row, so the name match ignores case. The
        // result must be the first child, have exactly that name, and hold a container with at
        // least one row element, as the cases below show.
        const XmlDocument found = load(body.arg(QStringLiteral("<%1><C>%2</C></%1>").arg(name.toUpper(), row)));
        EXPECT_EQ(p.rows(&found), 1);
        const XmlDocument secondChild = load(body.arg(QStringLiteral("<x/><%1><C>%2</C></%1>").arg(name, row)));
        EXPECT_EQ(p.rows(&secondChild), 0);
        const XmlDocument otherName = load(body.arg(QStringLiteral("<%1x><C>%2</C></%1x>").arg(name, row)));
        EXPECT_EQ(p.rows(&otherName), 0);
        const XmlDocument noContainer = load(body.arg(QStringLiteral("<%1/>").arg(name)));
        EXPECT_EQ(p.rows(&noContainer), 0);
        const XmlDocument noRows = load(body.arg(QStringLiteral("<%1><C/></%1>").arg(name)));
        EXPECT_EQ(p.rows(&noRows), 0);
        const XmlDocument textContainer = load(body.arg(QStringLiteral("<%1>text</%1>").arg(name)));
        EXPECT_EQ(p.rows(&textContainer), 0);
    }
}

TEST_F(ServiceAnswers, RowCountsStopAtTheirLimit)
{
    // A layout stops far lower than the feeds, each object being a control.
    for (const Parser& p : parsers()) {
        SCOPED_TRACE(p.method);
        const QString row = QLatin1String(p.row);
        // resultDocument wraps the rows in the named result. With p.most rows every row counts,
        // and one more row gives 0 rather than a cut-off list.
        const XmlDocument most = resultDocument(p.resultName, "<C>" + row.repeated(p.most) + "</C>");
        EXPECT_EQ(p.rows(&most), p.most);
        const XmlDocument tooMany = resultDocument(p.resultName, "<C>" + row.repeated(p.most + 1) + "</C>");
        EXPECT_EQ(p.rows(&tooMany), 0);
    }
}

// The hook runs on every pump, so the third pump of the outer parse starts two nested parses and
// then empties gBoard.
TEST_F(ServiceAnswers, AHandlerRunDuringAParseMayParseAndReplaceTheFeeds)
{
    const XmlDocument board = answer("getBoard");
    const XmlDocument lines = answer("getLinesChanges");
    int pumps = 0;
    Pump::setHook([&] {
        // A worker's callback arriving in the middle of the parse, as a pump lets it.
        if (++pumps == 3) {
            gBoard = ParseBoard(&board);
            gLines = ParseLinesChanges(&lines);
            gBoard.clear();
        }
    });
    // The outer result is assigned last, so gBoard ends with three games even though the handler
    // cleared it. gLines keeps what the handler stored, and more than three pumps shows the outer
    // parse went on after the nested ones.
    gBoard = ParseBoard(&board);
    EXPECT_GT(pumps, 3);
    EXPECT_EQ(gBoard.size(), 3);
    EXPECT_EQ(gLines.size(), 2);
}

TEST_F(ServiceAnswers, AFailingHandlerDuringAParseDoesNotReachTheCaller)
{
    std::vector<XmlDocument> docs;
    for (const Parser& p : parsers()) {
        docs.push_back(answer(p.method));
    }
    // Every pump throws. Each parser must stop the exception and report zero rows instead of
    // passing it to the caller.
    Pump::setHook([] { throw std::runtime_error("handler failed"); });
    for (std::size_t i = 0; i < parsers().size(); ++i) {
        SCOPED_TRACE(parsers()[i].method);
        qsizetype rows = -1;
        EXPECT_NO_THROW(rows = parsers()[i].rows(&docs[i]));
        EXPECT_EQ(rows, 0);
    }
}

} // namespace
