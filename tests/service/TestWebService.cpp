/*
 * Tests the SOAP client end to end against a local HTTP server, once for each transfer engine the
 * Over fixture supplies. The fixture points DK_PATH at the server and fixes the namespace, serial
 * and machine id. answerWith replaces the POST handler, so each case picks its own status and
 * body. Tests check the exact request bytes, argument order and escaping, and the document handed
 * back. They also check the cases that yield no document: faults, non-SOAP bodies, error statuses,
 * oversize replies, silent or closed servers, and namespaces unfit for a header. The two plain
 * tests at the end cover reading non-UTF-8 replies and refusing bad element names.
 */
#include "ClosedPort.h"
#include "SentSoapCall.h"
#include "TestHttpServer.h"
#include "TransferEngines.h"
#include "TransferLimits.h"
#include "WebService.h"
#include "XmlDocument.h"
#include "mMain.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

const std::string kEnvelopeStart =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
const std::string kEnvelopeEnd = "</soap:Body></soap:Envelope>";

// Builds a well-formed reply in the form MethodResponse/MethodResult inside the envelope body,
// with "ok" as the result text.
std::string answer(const std::string& method)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kEnvelopeStart + "<" + method +
           "Response xmlns=\"http://ws.example/Common\"><" + method + "Result>ok</" + method + "Result></" + method +
           "Response>" + kEnvelopeEnd;
}

// A SOAP fault envelope without an XML declaration, served below with both 200 and 500.
const std::string kFault = kEnvelopeStart +
                           "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process "
                           "request.</faultstring></soap:Fault>" +
                           kEnvelopeEnd;

class WebServiceTest : public TransferEngines::Over<>
{
protected:
    WebServiceTest()
    {
        gProxyEnable = false;
        // gServerDomain names the local server, so an endpoint holding the domain marker resolves
        // to it.
        gServerDomain = QStringLiteral("127.0.0.1:%1").arg(server.port());
        DK_PATH = server.url("/svc");
        DK_WS = "http://ws.example";
        // Fixed ids let the request body be compared byte for byte.
        gVolumeSerial = "1A2B-3C4D";
        gMachineID = "00-11-22-33-44-55";
    }

    void answerWith(int status, const std::string& body)
    {
        // Status and body are captured by value, so a later call replaces the handler with a new
        // answer.
        server.onPost("/svc/Common.asmx", [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "text/xml; charset=utf-8");
        });
    }

    TestHttpServer server;
};
ODDMARK_OVER_TRANSFER_ENGINES(WebServiceTest);

TEST_P(WebServiceTest, SetReadSendsTheExactRequest)
{
    answerWith(200, answer("setRead"));
    EXPECT_TRUE(CallSetRead(12, "M"));

    ASSERT_EQ(server.requests().size(), 1u);
    const TestHttpServer::Request request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/svc/Common.asmx");
    EXPECT_EQ(request.header("SOAPAction"), "\"http://ws.example/Common/setRead\"");
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(request.body, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
                            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                            "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
                            "<setRead xmlns=\"http://ws.example/Common\"><pMac>00-11-22-33-44-55</pMac><pID>12</pID>"
                            "<pType>M</pType></setRead></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

TEST_P(WebServiceTest, EachCallSendsItsArgumentsInOrderWithValuesEscaped)
{
    struct Case
    {
        std::function<bool()> call;
        QString method;
        std::vector<std::pair<QString, QString>> arguments;
        std::string escaped; // as the text travels
    };
    // The fields differ per call. setRead and Signup's pAddress send the machine id, while
    // Signup's pSerial, updateCustomer's mac and sendEMail's pMac send the volume serial.
    const Case cases[] = {
        {[] { return CallSignup(); },
         "Signup",
         {{"pSerial", "1A2B-3C4D"}, {"pAddress", "00-11-22-33-44-55"}, {"pVersion", "1.0.0"}},
         "<pVersion>1.0.0</pVersion>"},
        {[] { return CallUpdateCustomer("Ann & Bo", "<O'Neil>", "ann@example.com", ""); },
         "updateCustomer",
         {{"mac", "1A2B-3C4D"},
          {"firstname", "Ann & Bo"},
          {"lastname", "<O'Neil>"},
          {"email", "ann@example.com"},
          {"code", ""}},
         "<firstname>Ann &amp; Bo</firstname><lastname>&lt;O'Neil&gt;</lastname>"},
        {[] { return CallSendEMail("Ann", "Bo", "a@b.c", "support", "Line 1\r\nFish & <chips> \"now\" ]]>"); },
         "sendEMail",
         {{"pMac", "1A2B-3C4D"},
          {"pFirstName", "Ann"},
          {"pLastName", "Bo"},
          {"pEMail", "a@b.c"},
          {"pRecipient", "support"},
          {"pMessage", "Line 1\r\nFish & <chips> \"now\" ]]>"}},
         "Fish &amp; &lt;chips&gt;"},
        {[] { return CallSetRead(-5, "P"); },
         "setRead",
         {{"pMac", "00-11-22-33-44-55"}, {"pID", "-5"}, {"pType", "P"}},
         "<pID>-5</pID>"},
    };
    // Each case resets the handler and the recorded requests, so requests() holds only this call's
    // POST.
    for (const Case& c : cases) {
        answerWith(200, answer(c.method.toStdString()));
        server.clearRequests();
        EXPECT_TRUE(c.call()) << c.method.toStdString();
        ASSERT_EQ(server.requests().size(), 1u);
        const TestHttpServer::Request request = server.requests().front();
        // sentSoapCall reads the body back into method, namespace and decoded arguments, so order
        // and values are compared apart from the escaping checked below.
        const SentSoapCall sent = sentSoapCall(request.body);
        EXPECT_EQ(sent.args, c.arguments) << request.body;
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.xmlns, "http://ws.example/Common");
        EXPECT_EQ(request.header("SOAPAction"), "\"http://ws.example/Common/" + c.method.toStdString() + "\"");
        // The raw body must hold the escaped text. &, < and > become entities, while the
        // apostrophe in the last name stays as written.
        EXPECT_NE(request.body.find(c.escaped), std::string::npos) << request.body;
    }
}

TEST_P(WebServiceTest, TheDocumentHoldsTheAnswersBodyElement)
{
    answerWith(200, answer("getNewsHeadLines"));
    const std::optional<XmlDocument> doc =
        CallWebService(DK_PATH + "/Common.asmx", "http://ws.example/Common", "getNewsHeadLines", {});
    ASSERT_TRUE(doc.has_value());
    // The document's first child is the Body element itself, not the Envelope.
    const XmlNode body = doc->firstChild();
    EXPECT_EQ(body.nodeName(), "soap:Body");
    EXPECT_EQ(body.firstChild().nodeName(), "getNewsHeadLinesResponse");
    EXPECT_EQ(body.firstChild().firstChild().text(), "ok");
}

TEST_P(WebServiceTest, TheDocumentKeepsTheAnswersTextsAsWritten)
{
    answerWith(200, kEnvelopeStart +
                        "<getNewsHeadLinesResponse xmlns=\"http://ws.example/Common\"><a>one&#13;two</a>"
                        "<b>&#32;&#32;</b></getNewsHeadLinesResponse>" +
                        kEnvelopeEnd);
    const std::optional<XmlDocument> doc =
        CallWebService(DK_PATH + "/Common.asmx", "http://ws.example/Common", "getNewsHeadLines", {});
    ASSERT_TRUE(doc.has_value());
    const XmlNode response = doc->firstChild().firstChild();
    // Character references are kept: &#13; stays a carriage return, and the two &#32; spaces are
    // not trimmed.
    EXPECT_EQ(response.firstChild().text(), "one\rtwo");
    EXPECT_EQ(response.firstChild().nextSibling().text(), "  ");
}

TEST_P(WebServiceTest, AnEndPointWithTheDomainMarkerGoesToTheServerDomain)
{
    answerWith(200, answer("Signup"));
    // The marker is replaced with gServerDomain, set to the local server in the fixture, so the
    // POST still lands there.
    DK_PATH = "http://%DOMAIN%/svc";
    EXPECT_TRUE(CallSignup());
    EXPECT_EQ(server.count("POST", "/svc/Common.asmx"), 1);
}

TEST_P(WebServiceTest, FaultsAndAnswersThatAreNoSoapMessageGiveNoDocument)
{
    struct Case
    {
        const char* what;
        int status;
        std::string body;
    };
    // A document comes back only for a 200 status with a Body holding a non-fault element; the
    // last two cases refuse a good envelope under 404 or 500.
    const Case cases[] = {
        {"fault with 500", 500, kFault},
        {"fault with 200", 200, kFault},
        {"html page", 200, "<html><body>hello</body></html>"},
        {"not xml", 200, "hello"},
        {"envelope without body", 200, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"},
        {"error status with a good envelope", 404, answer("updateCustomer")},
        {"server error without fault", 500, answer("updateCustomer")},
    };
    for (const Case& c : cases) {
        answerWith(c.status, c.body);
        EXPECT_FALSE(CallUpdateCustomer("a", "b", "c", "d")) << c.what;
        EXPECT_FALSE(CallSendEMail("a", "b", "c", "d", "e")) << c.what;
    }
    answerWith(500, kFault);
    // At the lower level a fault is not discarded: SendSoapRequest reports it as the Fault kind
    // and keeps the Fault element.
    const SoapAnswer fault =
        SendSoapRequest(DK_PATH + "/Common.asmx", "http://ws.example/Common", "updateCustomer", {}, InternetSettings{});
    EXPECT_EQ(fault.kind, SoapAnswer::Kind::Fault);
    EXPECT_EQ(fault.element.nodeName(), "soap:Fault");
}

TEST_P(WebServiceTest, AnAnswerOverTheReplyLimitGivesNoDocument)
{
    const std::string big = answer("getNewsHeadLines");
    answerWith(200, big);
    TransferLimits limits;
    // One byte under the reply's size makes the call fail. The limit holds only while scope lives,
    // so the same call afterwards succeeds.
    limits.replyBytes = qint64(big.size()) - 1;
    {
        const ScopedTransferLimits scope(limits);
        EXPECT_FALSE(CallWebService(DK_PATH + "/Common.asmx", "http://ws.example/Common", "getNewsHeadLines", {}));
    }
    EXPECT_TRUE(CallWebService(DK_PATH + "/Common.asmx", "http://ws.example/Common", "getNewsHeadLines", {}));
}

TEST_P(WebServiceTest, AnUnreachableOrSilentServerLetsTheCallerGoOn)
{
    server.onPost("/svc/Common.asmx", server.hang());
    InternetSettings quick;
    // With the server never answering, 300 ms without data ends the wait.
    quick.transferTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const SoapAnswer silent =
        SendSoapRequest(DK_PATH + "/Common.asmx", "http://ws.example/Common", "setRead", {}, quick);
    EXPECT_EQ(silent.kind, SoapAnswer::Kind::None);
    // Given up by the no-data time-out, long before the request's two-minute deadline.
    EXPECT_LT(clock.elapsed(), 60000);

    // With nothing listening on the port, the call returns false.
    const ClosedPort closed;
    DK_PATH = QStringLiteral("http://127.0.0.1:%1/svc").arg(closed.port());
    EXPECT_FALSE(CallUpdateCustomer("a", "b", "c", "d"));
}

TEST_P(WebServiceTest, ANamespaceThatCannotTravelInAHeaderSendsNothing)
{
    answerWith(200, answer("setRead"));
    // Served values reach the namespace; a line break would start a header of its own.
    const QString namespaces[] = {"http://ws.example\r\nX-Injected: 1", "http://ws.example\n", "http://ws\x01"};
    for (const QString& ns : namespaces) {
        EXPECT_FALSE(CallWebService(DK_PATH + "/Common.asmx", ns, "setRead", {}).has_value()) << ns.toStdString();
    }
    // None of the three namespaces produced a request, so the namespace is checked before anything
    // is sent.
    EXPECT_TRUE(server.requests().empty());
}

TEST(SoapAnswerText, TheClientReadsTheWorkersDocumentEvenFromBytesThatAreNoUtf8)
{
    // Two prefixes that differ only in bytes that are no UTF-8: as text they are the same name.
    const QByteArray reply = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                             "xmlns:\xff=\"urn:a\" xmlns:\xfe=\"urn:b\"><soap:Body><r>x\xfay</r></soap:Body>"
                             "</soap:Envelope>";
    // Both reads get true as the second argument. The document built from the raw bytes is
    // compared with one rebuilt from AnswerText, re-encoded as UTF-8.
    const SoapAnswer answer = ReadSoapAnswer(reply, true);
    const std::optional<XmlDocument> worker = SoapResultDocument(answer, true);
    ASSERT_TRUE(worker);
    const std::optional<XmlDocument> client =
        SoapResultDocument(ReadSoapAnswer(AnswerText(answer).toUtf8(), true), true);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->xml(), worker->xml());
}

TEST(SoapEnvelope, RefusesNamesThatAreNoElementNames)
{
    // A space in the method name or a < in an argument name yields an empty envelope; plain names
    // yield a non-empty one.
    EXPECT_TRUE(SoapEnvelope("ns", "set Read", {}).isEmpty());
    EXPECT_TRUE(SoapEnvelope("ns", "setRead", {{"p<x", "v"}}).isEmpty());
    EXPECT_FALSE(SoapEnvelope("ns", "setRead", {{"pID", "v"}}).isEmpty());
}

} // namespace
