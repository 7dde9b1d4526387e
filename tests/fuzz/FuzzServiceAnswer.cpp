// A service reply's way from the server's text to a parsed list: the SOAP answer the worker reads,
// the text it hands its client, the client's document, then one of the result parsers (chosen
// by the first byte). Bit 3 of that byte skips the envelope: the input is the worker's text.
#include "BoardParsers.h"
#include "FeedParsers.h"
#include "FuzzInput.h"
#include "ModuleObjects.h"
#include "ResultContainer.h"
#include "WebService.h"
#include "XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.byte();
    const QByteArray reply = in.rest();

    QString text;
    if (choice & 0x08) {
        text = QString::fromUtf8(reply);
    } else {
        const SoapAnswer answer = ReadSoapAnswer(reply, choice & 0x10);
        text = AnswerText(answer);
        fuzzCheck(text.isEmpty() == (answer.kind == SoapAnswer::Kind::None), "an answer has text");
    }
    if (text.isEmpty())
        return 0;

    // The worker loads the text and sends the document's markup; the client loads that again.
    XmlDocument worker;
    if (!worker.loadXML(text)) {
        fuzzCheck(choice & 0x08, "the worker loads the markup of an answer element");
        return 0;
    }
    const QString sent = worker.xml();
    XmlDocument client;
    fuzzCheck(client.loadXML(sent), "the client loads what the worker sent");
    fuzzCheckEqual(client.xml(), sent, "a document's markup loads into the same markup");

    qsizetype rows = 0;
    switch (choice % 8) {
    case 0:
        rows = ParseObjectsByModule(&client).size();
        break;
    case 1:
        rows = ParseBoard(&client).size();
        break;
    case 2:
        rows = ParseLinesChanges(&client).size();
        break;
    case 3:
        rows = ParseMessagesNew(&client).size();
        break;
    case 4:
        rows = ParseNewsHeadLines(&client).size();
        break;
    case 5:
        rows = ParsePromotionTitles(&client).size();
        break;
    default:
        // The document itself: text and nodes reached without recursion limits.
        rows = client.node().text().size() >= 0 ? 0 : 1;
        break;
    }
    fuzzCheck(rows <= kMaxResultRows, "a result holds at most the row limit");
    return 0;
}
