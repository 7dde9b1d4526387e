// A service reply's way from the server's text to a parsed list: the SOAP answer the worker reads,
// the text it hands its client, the client's document, then one of the result parsers (chosen
// by the first byte). Bit 3 of that byte skips the worker: the input is the text it sends.
#include "BoardParsers.h"
#include "FeedParsers.h"
#include "FuzzInput.h"
#include "ModuleObjects.h"
#include "ResultContainer.h"
#include "WebService.h"
#include "XmlDocument.h"

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.byte();
    const QByteArray reply = in.rest();

    QString text;
    std::optional<XmlDocument> worker;
    if (choice & 0x08) {
        text = QString::fromUtf8(reply);
    } else {
        const SoapAnswer answer = ReadSoapAnswer(reply, choice & 0x10);
        text = AnswerText(answer);
        fuzzCheck(text.isEmpty() == (answer.kind == SoapAnswer::Kind::None), "an answer has text");
        worker = SoapResultDocument(answer, true);
        fuzzCheck(worker.has_value() == (answer.kind != SoapAnswer::Kind::None), "an answer makes a document");
    }
    if (text.isEmpty())
        return 0;

    // The client reads the worker's text as the worker read the reply.
    const std::optional<XmlDocument> read = SoapResultDocument(ReadSoapAnswer(text.toUtf8(), true), true);
    if (!read) {
        fuzzCheck(choice & 0x08, "the client reads the answer the worker sent");
        return 0;
    }
    const XmlDocument& client = *read;
    if (worker) {
        fuzzCheckEqual(client.xml(), worker->xml(), "the client's document is the worker's");
    }

    qsizetype rows = 0;
    switch (choice % 8) {
    case 0:
        rows = ParseObjectsByModule(&client).size();
        fuzzCheck(rows <= kMaxModuleObjects, "a layout holds at most the object limit");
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
