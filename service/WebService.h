#pragma once

#include "HttpRequests.h"
#include "XmlDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One argument of a service call: the element name and its text.
struct NameValuePair
{
    QString Name;
    QString Value;
};

// What a SOAP request brought back: the answer's Body element, its Fault element, or nothing.
struct SoapAnswer
{
    enum class Kind
    {
        None,
        Body,
        Fault
    };
    Kind kind = Kind::None;
    XmlNode element;
    QByteArray text; // the whole answer, as the server wrote it
};

// The SOAP 1.1 request: the method element declares Namespace as its default namespace and
// holds one element per argument, in order, with the values escaped. Empty when a name is not
// a valid element name.
QByteArray SoapEnvelope(const QString& Namespace, const QString& Method, const QList<NameValuePair>& Args);

// Posts the request to EndPoint with the SOAPAction Namespace + "/" + Method and reads the answer.
SoapAnswer SendSoapRequest(const QString& EndPoint, const QString& Namespace, const QString& Method,
                           const QList<NameValuePair>& Args, const InternetSettings& Settings);

// Reads a reply's text: its SOAP Body element, its Fault element, or nothing. A Body counts only
// when the reply came with a success status.
SoapAnswer ReadSoapAnswer(const QByteArray& Reply, bool StatusOk);
// The text the worker hands its client: the whole answer as the server wrote it, which the client
// reads again with ReadSoapAnswer; empty for no answer.
QString AnswerText(const SoapAnswer& Answer);

// The document a caller gets for an answer: a copy of its Body element, or, with FaultAsError, a
// root "Error" holding a copy of its Fault; none otherwise. The element is copied, not printed and
// parsed again, so every text stays as the server wrote it; the document keeps the answer's text.
std::optional<XmlDocument> SoapResultDocument(const SoapAnswer& Answer, bool FaultAsError);

// Calls Method at EndPoint ("%Domain%" in it, any case, becomes gServerDomain) with the program's
// Internet settings. The document holds the answer's SOAP Body element; none for a fault, an
// answer that is no SOAP message, or no answer at all.
std::optional<XmlDocument> CallWebService(const QString& EndPoint, const QString& Namespace, const QString& Method,
                                          const QList<NameValuePair>& Args);

// The program's version as the services are told it: major.minor.revision, each without leading zeros.
QString ProgramVersion();

// The in-process service calls at DK_PATH + "/Common.asmx", namespace DK_WS + "/Common".
// Each returns True when the service answered with a document.
bool CallSignup();
bool CallUpdateCustomer(const QString& FirstName, const QString& LastName, const QString& EMail, const QString& Code);
bool CallSendEMail(const QString& FirstName, const QString& LastName, const QString& EMail, const QString& Recipient,
                   const QString& Message);
bool CallSetRead(int32_t ID, const QString& ItemType);
