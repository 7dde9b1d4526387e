/*
 * Builds SOAP 1.1 requests, posts them to the service endpoint, and turns the reply into an
 * XmlDocument holding either the Body element or, on request, the Fault renamed "Error". The flow
 * runs SoapEnvelope, then SendSoapRequest, then ReadSoapAnswer, then SoapResultDocument, with
 * CallWebService chaining all of them. The Call* functions send fixed argument lists built from
 * program globals to the endpoint and namespace derived from DK_PATH and DK_WS, and count only a
 * non-fault body as success.
 */
#include "WebService.h"

#include "Pump.h"
#include "Version.h"
#include "mMain.h"

#include <QVersionNumber>

#include <algorithm>

namespace {

const char kEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kEncodingNamespace[] = "http://schemas.xmlsoap.org/soap/encoding/";

// ASCII names only: a letter or "_", then letters, digits, "_", "." or "-".
bool isElementName(const QString& name)
{
    // QChar::isLetter also accepts non-ASCII letters; the loop below rejects them through the
    // code-point check.
    const auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    const auto isRest = [&](QChar c) {
        return isStart(c) || c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-');
    };
    if (name.isEmpty() || !isStart(name.front())) {
        return false;
    }
    for (const QChar c : name) {
        if (c.unicode() > 127 || !isRest(c)) {
            return false;
        }
    }
    return true;
}

// Characters XML 1.0 cannot carry are dropped; a CR is kept as a reference so it survives parsing.
QString escaped(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A well-formed surrogate pair is copied whole, before the lone-surrogate test below would
        // drop either half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        // For example "a\x01b" becomes "ab", while tab and LF pass through unchanged.
        if (c.isSurrogate() || (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) {
            continue;
        }
        switch (u) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '"':
            // Element text keeps quotes as they are; only the attribute, which is written inside
            // double quotes, needs them escaped.
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString localName(const QString& name)
{
    // With no colon, indexOf gives -1 and mid(0) returns the whole name, so "soap:Body" gives
    // "Body" and "Body" stays "Body".
    return name.mid(name.indexOf(QLatin1Char(':')) + 1);
}

XmlNode childElement(const XmlNode& parent, const char* name)
{
    for (const XmlNode& child : parent.childNodes()) {
        // Matching ignores both the prefix and letter case, and returns the first match among the
        // children.
        if (localName(child.nodeName()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return child;
        }
    }
    return {};
}

QString serviceEndPoint()
{
    return DK_PATH + QLatin1String("/Common.asmx");
}

QString serviceNamespace()
{
    return DK_WS + QLatin1String("/Common");
}

bool callService(const char* method, const QList<NameValuePair>& args)
{
    // An answer counts as success only when it yields a result document; since CallWebService
    // passes FaultAsError false, a SOAP fault also gives false.
    return CallWebService(serviceEndPoint(), serviceNamespace(), QLatin1String(method), args).has_value();
}

} // namespace

QString ProgramVersion()
{
    // A version with fewer than three parts has the missing ones read as 0, so "2.1" gives
    // "2.1.0".
    const QVersionNumber version = QVersionNumber::fromString(QLatin1String(ODDMARK_VERSION));
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

QByteArray SoapEnvelope(const QString& Namespace, const QString& Method, const QList<NameValuePair>& Args)
{
    // An empty envelope marks a method or argument name that cannot be an element name;
    // SendSoapRequest treats it as failure and sends nothing.
    if (!isElementName(Method)) {
        return {};
    }
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
                                 "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%1\" SOAP-ENV:encodingStyle=\"%2\">"
                                 "<SOAP-ENV:Body>")
                      .arg(QLatin1String(kEnvelopeNamespace), QLatin1String(kEncodingNamespace));
    // Method and argument names are inserted unescaped; isElementName has already limited them to
    // ASCII name characters.
    xml += QStringLiteral("<%1 xmlns=\"%2\">").arg(Method, escaped(Namespace, true));
    for (const NameValuePair& arg : Args) {
        if (!isElementName(arg.Name)) {
            return {};
        }
        xml += QStringLiteral("<%1>%2</%1>").arg(arg.Name, escaped(arg.Value, false));
    }
    xml += QStringLiteral("</%1></SOAP-ENV:Body></SOAP-ENV:Envelope>").arg(Method);
    return xml.toUtf8();
}

SoapAnswer SendSoapRequest(const QString& EndPoint, const QString& Namespace, const QString& Method,
                           const QList<NameValuePair>& Args, const InternetSettings& Settings)
{
    const QByteArray envelope = SoapEnvelope(Namespace, Method, Args);
    const QByteArray action = (Namespace + QLatin1Char('/') + Method).toUtf8();
    // The namespace comes from the served parameter page; a control character in it would break
    // the header line (a line break would even start a header of its own).
    const bool actionFits =
        std::none_of(action.begin(), action.end(), [](char c) { return (uchar(c) < 0x20 || uchar(c) == 0x7F); });
    if (envelope.isEmpty() || !actionFits) {
        return {};
    }
    const QList<QByteArray> headers = {
        QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"),
        "SOAPAction: \"" + action + '"',
    };
    // The SOAPAction header is the namespace and method joined by "/", in quotes.
    const HttpReply reply = HttpTransfer(Settings).post(EndPoint, envelope, headers);
    // SOAP 1.1 sends its faults with status 500.
    if (!reply.answered || !(reply.ok() || reply.status == 500)) {
        return {};
    }
    return ReadSoapAnswer(reply.body, reply.ok());
}

SoapAnswer ReadSoapAnswer(const QByteArray& Reply, bool StatusOk)
{
    // The worker hands the answer's text on as text: bytes that are no UTF-8 become U+FFFD there.
    // Read them as that here too, so worker and client read the same answer.
    const QByteArray text = QString::fromUtf8(Reply).toUtf8();
    XmlDocument document;
    if (!document.loadXML(text)) {
        return {};
    }
    XmlNode root;
    // The root is the first child that is neither the declaration nor a node with a "#" name such
    // as a comment or text.
    for (const XmlNode& node : document.childNodes()) {
        const QString name = node.nodeName();
        if (!name.startsWith(QLatin1Char('#')) && name != QLatin1String("xml")) {
            root = node;
            break;
        }
    }
    // The local name must match "Envelope" exactly, while Body and Fault below match in any case.
    if (localName(root.nodeName()) != QLatin1String("Envelope")) {
        return {};
    }
    const XmlNode body = childElement(root, "Body");
    if (!body) {
        return {};
    }
    // A Fault is reported whatever the status, so a fault sent with status 200 is still a fault.
    if (const XmlNode fault = childElement(body, "Fault")) {
        return {SoapAnswer::Kind::Fault, fault, text};
    }
    if (!StatusOk) {
        return {};
    }
    return {SoapAnswer::Kind::Body, body, text};
}

std::optional<XmlDocument> SoapResultDocument(const SoapAnswer& Answer, bool FaultAsError)
{
    XmlDocument document;
    if (Answer.kind == SoapAnswer::Kind::Body) {
        // Only Body and Fault answers yield a document; a None answer, or a Fault without
        // FaultAsError, leaves the node null and gives no value.
        document = XmlDocument::fromElement(Answer.element);
    } else if (Answer.kind == SoapAnswer::Kind::Fault && FaultAsError) {
        document = XmlDocument::fromElement(Answer.element, QStringLiteral("Error"));
    }
    if (!document.node()) {
        return std::nullopt;
    }
    // The result keeps the whole reply's text as its source, the same text AnswerText returns.
    document.setSourceText(Answer.text);
    return document;
}

QString AnswerText(const SoapAnswer& Answer)
{
    return Answer.kind == SoapAnswer::Kind::None ? QString() : QString::fromUtf8(Answer.text);
}

std::optional<XmlDocument> CallWebService(const QString& EndPoint, const QString& Namespace, const QString& Method,
                                          const QList<NameValuePair>& Args)
{
    QString endPoint = EndPoint;
    endPoint.replace(QLatin1String("%Domain%"), gServerDomain, Qt::CaseInsensitive);
    // Messages are pumped just before and just after the blocking request.
    Pump::pumpMessages();
    const SoapAnswer answer = SendSoapRequest(endPoint, Namespace, Method, Args, ProgramInternetSettings());
    Pump::pumpMessages();
    return SoapResultDocument(answer, false);
}

bool CallSignup()
{
    return callService("Signup", {
                                     {QStringLiteral("pSerial"), gVolumeSerial},
                                     {QStringLiteral("pAddress"), gMachineID},
                                     {QStringLiteral("pVersion"), ProgramVersion()},
                                 });
}

bool CallUpdateCustomer(const QString& FirstName, const QString& LastName, const QString& EMail, const QString& Code)
{
    return callService("updateCustomer", {
                                             {QStringLiteral("mac"), gVolumeSerial},
                                             {QStringLiteral("firstname"), FirstName},
                                             {QStringLiteral("lastname"), LastName},
                                             {QStringLiteral("email"), EMail},
                                             {QStringLiteral("code"), Code},
                                         });
}

bool CallSendEMail(const QString& FirstName, const QString& LastName, const QString& EMail, const QString& Recipient,
                   const QString& Message)
{
    return callService("sendEMail", {
                                        {QStringLiteral("pMac"), gVolumeSerial},
                                        {QStringLiteral("pFirstName"), FirstName},
                                        {QStringLiteral("pLastName"), LastName},
                                        {QStringLiteral("pEMail"), EMail},
                                        {QStringLiteral("pRecipient"), Recipient},
                                        {QStringLiteral("pMessage"), Message},
                                    });
}

bool CallSetRead(int32_t ID, const QString& ItemType)
{
    // Unlike the other calls, this one sends gMachineID, not gVolumeSerial, as its identifier.
    return callService("setRead", {
                                      {QStringLiteral("pMac"), gMachineID},
                                      {QStringLiteral("pID"), QString::number(ID)},
                                      {QStringLiteral("pType"), ItemType},
                                  });
}
