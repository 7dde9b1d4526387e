/*
 * Answers SOAP 1.1 calls for the fixed method table in methods(), and describes the same table as
 * a WSDL document. handle parses the request with pugixml, checks the envelope, takes the first
 * element of the Body as the call, and matches it by local name and namespace. It then checks
 * SOAPAction, collects the call's child texts by local name, and writes rows from the Sportsbook
 * into a fresh Envelope. Any Refusal thrown along the way becomes a status-500 reply carrying a
 * SOAP fault. wsdl walks the table four times (schema, messages, port type, binding), so a method
 * added to the table appears in both.
 */
#include "SoapService.h"

#include "Criteria.h"
#include "Layouts.h"

#include <QLocale>

#include <pugixml.hpp>

#include <map>
#include <sstream>
#include <stdexcept>

namespace {

const char kEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";

// A DataSet answer is a NewDataSet of rows; a Boolean answer is the text "true" in the Result
// element.
enum class Result
{
    DataSet,
    Boolean
};

struct Parameter
{
    const char* name;
    const char* type; // XML Schema type
};

struct Method
{
    const char* name;
    std::vector<Parameter> parameters;
    Result result;
};

// Built once, on the first call. Its order is the order of methodNames and of every section of the
// WSDL.
const std::vector<Method>& methods()
{
    static const std::vector<Method> all = {
        {"getObjectsByModule", {{"pModule", "int"}}, Result::DataSet},
        {"getBoard", {{"pCriteria", "string"}}, Result::DataSet},
        {"getLinesChanges", {{"pCriteria", "string"}}, Result::DataSet},
        {"getMessagesNew", {{"pMac", "string"}, {"pSerial", "string"}, {"pVersion", "string"}}, Result::DataSet},
        {"getNewsHeadLines", {}, Result::DataSet},
        {"getPromotionTitles", {{"pMac", "string"}}, Result::DataSet},
        {"updateCustomer",
         {{"mac", "string"}, {"firstname", "string"}, {"lastname", "string"}, {"email", "string"}, {"code", "string"}},
         Result::Boolean},
        {"sendEMail",
         {{"pMac", "string"},
          {"pFirstName", "string"},
          {"pLastName", "string"},
          {"pEMail", "string"},
          {"pRecipient", "string"},
          {"pMessage", "string"}},
         Result::Boolean},
        {"Signup", {{"pSerial", "string"}, {"pAddress", "string"}, {"pVersion", "string"}}, Result::Boolean},
        {"setRead", {{"pMac", "string"}, {"pID", "int"}, {"pType", "string"}}, Result::Boolean},
    };
    return all;
}

// A request the service cannot take: answered with a fault.
struct Refusal : std::runtime_error
{
    // The code is "Client" or "Server"; fault adds the "soap:" prefix.
    Refusal(std::string c, const std::string& text) : std::runtime_error(text), code(std::move(c)) {}
    std::string code;
};

// "soap:Body" gives "Body"; a name without a colon is returned whole.
std::string localName(const char* name)
{
    const std::string n = name;
    const auto colon = n.find(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
}

std::string prefixOf(const char* name)
{
    const std::string n = name;
    const auto colon = n.find(':');
    return colon == std::string::npos ? std::string() : n.substr(0, colon);
}

// The namespace an element's name is in, from the declarations in scope.
std::string namespaceOf(pugi::xml_node element)
{
    // Looks for xmlns:prefix, or plain xmlns when the name has no prefix, on the element and then
    // on each ancestor. The nearest declaration wins, and an empty string means none was found.
    const std::string prefix = prefixOf(element.name());
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (pugi::xml_node n = element; n; n = n.parent()) {
        if (const pugi::xml_attribute a = n.attribute(attribute.c_str())) {
            return a.value();
        }
    }
    return {};
}

pugi::xml_node firstElement(pugi::xml_node parent)
{
    // Skips text, comments and other non-element children; a null node comes back when there is no
    // element.
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element) {
            return child;
        }
    }
    return {};
}

// A missing argument gives a null QString, which the callers handle like an empty one.
QString text(const std::map<std::string, QString>& args, const char* name)
{
    const auto it = args.find(name);
    return it == args.end() ? QString() : it->second;
}

int number(const std::map<std::string, QString>& args, const char* name)
{
    bool ok = false;
    // Surrounding spaces are allowed, so " 7 " reads as 7. A missing value or "7x" throws a Client
    // refusal instead.
    const int value = text(args, name).trimmed().toInt(&ok);
    if (!ok) {
        throw Refusal("Client", "Server was unable to read request. ---> Input string was not in a correct format.");
    }
    return value;
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString served(const QDateTime& t)
{
    // The C locale keeps digits and format the same whatever the system locale. No time-zone
    // suffix is written.
    return QLocale::c().toString(t, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QString servedDate(const QDate& d)
{
    // A date alone gets a midnight time in the same text form.
    return QLocale::c().toString(d, QStringLiteral("yyyy-MM-dd")) + QLatin1String("T00:00:00");
}

QString flag(bool b)
{
    return b ? QStringLiteral("Y") : QStringLiteral("N");
}

// Holds the response document. m_body points into m_doc, so the Body node lives only as long as
// this object. text writes it with no indentation.
class Envelope
{
public:
    Envelope()
    {
        pugi::xml_node declaration = m_doc.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "utf-8";
        pugi::xml_node envelope = m_doc.append_child("soap:Envelope");
        envelope.append_attribute("xmlns:soap") = kEnvelopeNamespace;
        envelope.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
        envelope.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
        m_body = envelope.append_child("soap:Body");
    }

    pugi::xml_node body() const { return m_body; }

    std::string text() const
    {
        std::ostringstream out;
        m_doc.save(out, "", pugi::format_raw);
        return out.str();
    }

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_body;
};

void element(pugi::xml_node row, const char* name, const QString& value)
{
    row.append_child(name).text().set(utf8(value).c_str());
}

void attribute(pugi::xml_node row, const char* name, const QString& value)
{
    row.append_attribute(name) = utf8(value).c_str();
}

QString num(double value)
{
    // Uses Qt's default format of up to six significant digits: -3.5 gives "-3.5" and 7.0 gives
    // "7".
    return QString::number(value);
}

} // namespace

SoapService::SoapService(Sportsbook& book, QString serviceNamespace, Clock clock)
    : m_book(book), m_namespace(std::move(serviceNamespace)), m_clock(std::move(clock))
{}

QStringList SoapService::methodNames()
{
    QStringList names;
    for (const Method& m : methods()) {
        names.append(QLatin1String(m.name));
    }
    return names;
}

// The fault carries an empty detail element.
std::string SoapService::fault(const std::string& code, const std::string& text)
{
    Envelope envelope;
    pugi::xml_node fault = envelope.body().append_child("soap:Fault");
    fault.append_child("faultcode").text().set(("soap:" + code).c_str());
    fault.append_child("faultstring").text().set(text.c_str());
    fault.append_child("detail");
    return envelope.text();
}

SoapService::Reply SoapService::handle(const std::string& soapAction, const std::string& body) const
{
    Reply reply;
    try {
        pugi::xml_document doc;
        if (!doc.load_buffer(body.data(), body.size())) {
            throw Refusal("Client", "Server was unable to read request. ---> There is an error in XML document.");
        }
        const pugi::xml_node envelope = doc.document_element();
        if (localName(envelope.name()) != "Envelope" || namespaceOf(envelope) != kEnvelopeNamespace) {
            throw Refusal("Client", "The request is not a SOAP 1.1 envelope.");
        }
        pugi::xml_node body;
        // When there are several Body elements, the last one is used. With none, body stays null
        // and firstElement finds nothing.
        for (pugi::xml_node child : envelope.children()) {
            if (child.type() == pugi::node_element && localName(child.name()) == "Body") {
                body = child;
            }
        }
        const pugi::xml_node call = firstElement(body);
        if (!call) {
            throw Refusal("Client", "The request has no SOAP Body, or an empty one.");
        }
        // The method name is set before any later check, so a fault reply still carries the name
        // that was called.
        reply.method = localName(call.name());

        const std::string ns = utf8(m_namespace);
        std::string action = soapAction;
        // A quoted SOAPAction header is compared without its quotes.
        if (action.size() >= 2 && action.front() == '"' && action.back() == '"') {
            action = action.substr(1, action.size() - 2);
        }
        const Method* method = nullptr;
        for (const Method& m : methods()) {
            method = m.name == reply.method ? &m : method;
        }
        // An unknown method, or a call outside the service namespace, is refused with the same
        // SOAPAction text, even when the header was empty.
        if (!method || namespaceOf(call) != ns) {
            throw Refusal("Client", "Server did not recognize the value of HTTP Header SOAPAction: " + action + ".");
        }
        // An empty SOAPAction is accepted. Otherwise it must be the namespace, a slash and the
        // method name, the same form wsdl publishes.
        if (!action.empty() && action != ns + "/" + reply.method) {
            throw Refusal("Client", "Server did not recognize the value of HTTP Header SOAPAction: " + action + ".");
        }

        std::map<std::string, QString> args;
        // Arguments are keyed by local name: a repeated one keeps its last value, and unknown ones
        // are ignored. text().get() reads only the element's first text child.
        for (pugi::xml_node arg : call.children()) {
            if (arg.type() == pugi::node_element) {
                args[localName(arg.name())] = QString::fromStdString(arg.text().get());
            }
        }

        Envelope answer;
        pugi::xml_node response = answer.body().append_child((reply.method + "Response").c_str());
        // The response sits in the service namespace. NewDataSet resets the default namespace to
        // empty, so the rows inside it are unqualified. For Boolean methods set stays a null node
        // that no branch uses.
        response.append_attribute("xmlns") = ns.c_str();
        pugi::xml_node result = response.append_child((reply.method + "Result").c_str());
        pugi::xml_node set;
        if (method->result == Result::DataSet) {
            set = result.append_child("NewDataSet");
            set.append_attribute("xmlns") = "";
        }
        // The clock is read once, so every row of one reply uses the same now.
        const QDateTime now = m_clock();
        const std::string& name = reply.method;

        if (name == "getObjectsByModule") {
            for (const LayoutObject& o : Layouts::module(number(args, "pModule"))) {
                pugi::xml_node row = set.append_child("Table");
                element(row, "Object", QString::number(o.object));
                element(row, "Component", QString::number(o.component));
                element(row, "Action", QString::number(o.action));
                element(row, "Module", QString::number(o.module));
                element(row, "Caption", o.caption);
                element(row, "Image", o.image);
                element(row, "Coordenates", o.coordenates);
                element(row, "X", QString::number(o.x));
                element(row, "Y", QString::number(o.y));
                element(row, "Width", QString::number(o.width));
                element(row, "Height", QString::number(o.height));
                element(row, "Target", QString::number(o.target));
                element(row, "Parent", QString::number(o.parent));
                element(row, "Tip", o.tip);
                element(row, "URL", o.url);
            }
        } else if (name == "getBoard" || name == "getLinesChanges") {
            // Criteria that fail to parse give a Server fault, not a Client one.
            const std::optional<QList<CriteriaTerm>> criteria = ParseCriteria(text(args, "pCriteria"));
            if (!criteria) {
                throw Refusal("Server", "Server was unable to process request. ---> Invalid criteria.");
            }
            if (name == "getBoard") {
                for (const DemoGame& g : m_book.board(*criteria, now)) {
                    pugi::xml_node row = set.append_child("Table");
                    // The reader takes the league name by the sport read before it: Sport comes first.
                    attribute(row, "GameNum", QString::number(g.gameNum));
                    attribute(row, "Sport", g.sport);
                    attribute(row, "League", g.league);
                    attribute(row, "LeagueName", g.leagueName);
                    if (!g.soccerLeague.isEmpty()) {
                        attribute(row, "SoccerLeague", g.soccerLeague);
                    }
                    attribute(row, "Comments", g.comments);
                    attribute(row, "GameDate", servedDate(g.start.date()));
                    // A time of day alone lies on the zero date, as the database writes it.
                    attribute(row, "GameTime", served(QDateTime(QDate(1899, 12, 30), g.start.time())));
                    // Whole minutes, truncated toward zero: 150 seconds ahead gives 2, and 90
                    // seconds past gives -1.
                    attribute(row, "TimeLeft", QString::number(now.secsTo(g.start) / 60));
                    attribute(row, "ScheduleText", g.schedule);
                }
            } else {
                // Every row names every field: the reader carries a field a row leaves out over from
                // the row before.
                for (const DemoGame& g : m_book.lineChanges(*criteria, now)) {
                    pugi::xml_node row = set.append_child("row");
                    attribute(row, "GameNum", QString::number(g.gameNum));
                    attribute(row, "Sport", g.sport);
                    attribute(row, "League", g.league);
                    attribute(row, "GameDateTime", served(g.start));
                    attribute(row, "AwayNSS", g.away.nss);
                    attribute(row, "AwayTeam", g.away.team);
                    attribute(row, "HomeNSS", g.home.nss);
                    attribute(row, "HomeTeam", g.home.team);
                    // The away spread is the home spread negated: a home spread of -3.5 gives an
                    // away spread of 3.5.
                    attribute(row, "AwaySpread", num(-double(g.homeSpread)));
                    attribute(row, "AwayJuice", QString::number(g.awayJuice));
                    attribute(row, "HomeSpread", num(double(g.homeSpread)));
                    attribute(row, "HomeJuice", QString::number(g.homeJuice));
                    attribute(row, "AwayMoney", QString::number(g.awayMoney));
                    attribute(row, "HomeMoney", QString::number(g.homeMoney));
                    attribute(row, "TotalPoints", num(double(g.total)));
                    attribute(row, "OverMoney", QString::number(g.overMoney));
                    attribute(row, "UnderMoney", QString::number(g.underMoney));
                    attribute(row, "LastPSChange", QString::number(Sportsbook::minutesSince(g.spreadMoved, now)));
                    attribute(row, "LastMLChange", QString::number(Sportsbook::minutesSince(g.moneyMoved, now)));
                    attribute(row, "LastTTChange", QString::number(Sportsbook::minutesSince(g.totalMoved, now)));
                }
            }
        } else if (name == "getMessagesNew") {
            const QString mac = text(args, "pMac");
            const QString serial = text(args, "pSerial");
            m_book.pairMachine(mac, serial);
            for (const DemoMessage& m : m_book.newMessages(mac, now)) {
                pugi::xml_node row = set.append_child("Table");
                element(row, "MessageId", QString::number(m.id));
                element(row, "Title", m.title);
                element(row, "Message", m.message);
                element(row, "Expires", servedDate(m.expires));
                element(row, "Icon", QString::number(m.icon));
                element(row, "Alert", flag(m.alert));
                element(row, "Balloon", flag(m.balloon));
                element(row, "URL", m.url);
                // The machine's identity as the sportsbook knows it; an empty one would wipe the ticker's.
                if (!mac.trimmed().isEmpty()) {
                    element(row, "Mac", mac);
                }
                if (!serial.trimmed().isEmpty()) {
                    element(row, "Serial", serial);
                }
            }
        } else if (name == "getNewsHeadLines") {
            for (const NewsStory& s : m_book.news()) {
                pugi::xml_node row = set.append_child("Table");
                element(row, "StoryID", QString::number(s.id));
                element(row, "Sport", s.sport);
                element(row, "HeadLine", s.headLine);
                element(row, "Content", s.content);
                element(row, "GameDate", served(s.gameDate));
            }
        } else if (name == "getPromotionTitles") {
            for (const DemoPromotion& p : m_book.promotions(now)) {
                pugi::xml_node row = set.append_child("Table");
                element(row, "PromoID", QString::number(p.id));
                element(row, "Title", p.title);
                element(row, "URL", p.url);
                element(row, "Balloon", flag(p.balloon));
                element(row, "Alert", flag(p.alert));
                element(row, "Icon", QString::number(p.icon));
                element(row, "Expires", served(p.expires));
            }
        } else if (name == "updateCustomer") {
            // The four customer fields are passed in the order firstname, lastname, email, code.
            m_book.updateCustomer(text(args, "mac"), {text(args, "firstname"), text(args, "lastname"),
                                                      text(args, "email"), text(args, "code")});
            result.text().set("true");
        } else if (name == "setRead") {
            // A pID that is not an integer throws before setRead runs, whatever order the
            // arguments are evaluated in.
            m_book.setRead(text(args, "pMac"), number(args, "pID"), text(args, "pType"));
            result.text().set("true");
        } else if (name == "Signup") {
            // Signup pairs the machine named by pAddress with the serial.
            m_book.pairMachine(text(args, "pAddress"), text(args, "pSerial"));
            result.text().set("true");
        } else {
            // sendEMail: taken note of in the request log.
            result.text().set("true");
        }
        // Serialized only when no refusal was thrown.
        reply.body = answer.text();
    } catch (const Refusal& refusal) {
        // The fault replaces the whole body; reply.method keeps the name taken from the call, when
        // one was read.
        reply.status = 500;
        reply.body = fault(refusal.code, refusal.what());
    }
    return reply;
}

// Builds a document/literal description. Integer parameters are required and string ones optional,
// so getBoard's request has one optional string pCriteria. Boolean results are required, and
// data-set results are optional with lax any content.
std::string SoapService::wsdl(const std::string& endPoint) const
{
    const std::string ns = utf8(m_namespace);
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node definitions = doc.append_child("wsdl:definitions");
    definitions.append_attribute("xmlns:wsdl") = "http://schemas.xmlsoap.org/wsdl/";
    definitions.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/wsdl/soap/";
    definitions.append_attribute("xmlns:s") = "http://www.w3.org/2001/XMLSchema";
    definitions.append_attribute("xmlns:tns") = ns.c_str();
    definitions.append_attribute("targetNamespace") = ns.c_str();

    pugi::xml_node schema = definitions.append_child("wsdl:types").append_child("s:schema");
    schema.append_attribute("elementFormDefault") = "qualified";
    schema.append_attribute("targetNamespace") = ns.c_str();
    const auto sequenceOf = [&](const std::string& name) {
        pugi::xml_node e = schema.append_child("s:element");
        e.append_attribute("name") = name.c_str();
        return e.append_child("s:complexType").append_child("s:sequence");
    };
    for (const Method& m : methods()) {
        pugi::xml_node request = sequenceOf(m.name);
        for (const Parameter& p : m.parameters) {
            pugi::xml_node e = request.append_child("s:element");
            e.append_attribute("minOccurs") = std::string(p.type) == "int" ? "1" : "0";
            e.append_attribute("maxOccurs") = "1";
            e.append_attribute("name") = p.name;
            e.append_attribute("type") = (std::string("s:") + p.type).c_str();
        }
        pugi::xml_node response = sequenceOf(std::string(m.name) + "Response");
        pugi::xml_node result = response.append_child("s:element");
        result.append_attribute("minOccurs") = m.result == Result::DataSet ? "0" : "1";
        result.append_attribute("maxOccurs") = "1";
        result.append_attribute("name") = (std::string(m.name) + "Result").c_str();
        if (m.result == Result::Boolean) {
            result.append_attribute("type") = "s:boolean";
        } else {
            // A data set: any content, as an ASP.NET service describes one.
            pugi::xml_node any = result.append_child("s:complexType").append_child("s:sequence").append_child("s:any");
            any.append_attribute("minOccurs") = "0";
            any.append_attribute("maxOccurs") = "unbounded";
            any.append_attribute("processContents") = "lax";
        }
    }

    for (const Method& m : methods()) {
        // Each method gets two messages: SoapIn points at its request element and SoapOut at its
        // Response element.
        for (const char* direction : {"SoapIn", "SoapOut"}) {
            const bool in = std::string(direction) == "SoapIn";
            pugi::xml_node message = definitions.append_child("wsdl:message");
            message.append_attribute("name") = (std::string(m.name) + direction).c_str();
            pugi::xml_node part = message.append_child("wsdl:part");
            part.append_attribute("name") = "parameters";
            part.append_attribute("element") = ("tns:" + std::string(m.name) + (in ? "" : "Response")).c_str();
        }
    }

    pugi::xml_node portType = definitions.append_child("wsdl:portType");
    portType.append_attribute("name") = "CommonSoap";
    for (const Method& m : methods()) {
        pugi::xml_node operation = portType.append_child("wsdl:operation");
        operation.append_attribute("name") = m.name;
        operation.append_child("wsdl:input").append_attribute("message") =
            ("tns:" + std::string(m.name) + "SoapIn").c_str();
        operation.append_child("wsdl:output").append_attribute("message") =
            ("tns:" + std::string(m.name) + "SoapOut").c_str();
    }

    pugi::xml_node binding = definitions.append_child("wsdl:binding");
    binding.append_attribute("name") = "CommonSoap";
    binding.append_attribute("type") = "tns:CommonSoap";
    pugi::xml_node soapBinding = binding.append_child("soap:binding");
    soapBinding.append_attribute("transport") = "http://schemas.xmlsoap.org/soap/http";
    soapBinding.append_attribute("style") = "document";
    for (const Method& m : methods()) {
        pugi::xml_node operation = binding.append_child("wsdl:operation");
        operation.append_attribute("name") = m.name;
        pugi::xml_node soapOperation = operation.append_child("soap:operation");
        // The soapAction is the namespace, a slash and the method name, which is what handle
        // checks when the header is not empty.
        soapOperation.append_attribute("soapAction") = (ns + "/" + m.name).c_str();
        soapOperation.append_attribute("style") = "document";
        for (const char* direction : {"wsdl:input", "wsdl:output"}) {
            operation.append_child(direction).append_child("soap:body").append_attribute("use") = "literal";
        }
    }

    pugi::xml_node service = definitions.append_child("wsdl:service");
    service.append_attribute("name") = "Common";
    pugi::xml_node port = service.append_child("wsdl:port");
    port.append_attribute("name") = "CommonSoap";
    port.append_attribute("binding") = "tns:CommonSoap";
    port.append_child("soap:address").append_attribute("location") = endPoint.c_str();

    std::ostringstream out;
    // Indented output, unlike the envelopes, which are written raw.
    doc.save(out, "  ", pugi::format_indent);
    return out.str();
}
