/*
 * Serves the demo sportsbook from one cpp-httplib server. start loads the resource packages,
 * registers routes for the parameter page, the SOAP endpoint with its WSDL or operation list, the
 * resource files and the HTML pages, binds the address, then runs the listen loop on a background
 * thread. The SOAP route asks SoapService for a reply first and then applies any per-method
 * behaviour (delay, fault, drop) before sending it. Behaviours and the request log are shared
 * between the caller's thread and the handler threads, so both sit under one mutex. stop, also run
 * by the destructor, halts the server and joins the thread.
 */
#include "DemoServer.h"

#include <httplib.h>

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Converts to UTC and formats with the C locale, so day and month names stay English whatever the
// system locale, as an HTTP date requires.
std::string httpDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString();
}

// Strips quotes and keeps what follows the last slash, so "\"ns/GetNews\"" gives "GetNews"; with
// no slash, lastIndexOf gives -1 and mid(0) keeps the whole text.
QString soapMethodOf(const std::string& soapAction)
{
    QString action = QString::fromStdString(soapAction);
    action.remove(QLatin1Char('"'));
    return action.mid(action.lastIndexOf(QLatin1Char('/')) + 1);
}

// The socket options the server listens with. Without SO_REUSEPORT: with it, a second server on
// the same port would be let in and take half the requests.
void listenOptions(int socket)
{
    const int yes = 1;
    // SO_REUSEADDR lets the port be bound again at once after an earlier server closed, while its
    // old connections still linger in TIME_WAIT.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Why the address cannot be bound, asked of a plain socket with the same options.
QString bindFailure(const QString& address, int port)
{
    // Only an IPv4 address in numeric form is probed; the port is put in network byte order as
    // bind expects.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(quint16(port));
    // inet_pton returns 1 only for a valid IPv4 literal; a host name or an IPv6 address gives an
    // empty reason.
    if (inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) != 1) {
        return {}; // a host name: the server's own look-up said what it could
    }
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    listenOptions(probe);
    QString why;
    // The probe binds with the same option as the server, so a port held only by TIME_WAIT
    // connections is not reported as taken. errno is read before close can change it. With port 0
    // the probe binds any free port and succeeds, so the reason stays empty.
    if (bind(probe, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        why = errno == EADDRINUSE ? QStringLiteral("the port is taken (another program listens on it)")
                                  : QString::fromLocal8Bit(std::strerror(errno));
    }
    // The probe is closed on every path once socket succeeded, so the check keeps no port held.
    close(probe);
    return why;
}

} // namespace

// Members are built in their declaration order: m_clock before m_book, which reads it, and m_book
// before m_service and m_pages, which are built from it. The sportsbook is seeded with the clock's
// first reading and the options' seed.
DemoServer::DemoServer(DemoOptions options, Clock clock)
    : m_options(std::move(options)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      m_book(m_clock(), m_options.seed), m_service(m_book, serviceNamespaceBase() + QLatin1String("/Common"), m_clock),
      m_pages(m_book)
{}

DemoServer::~DemoServer()
{
    // The listen thread must be joined before the members its handlers use are destroyed; a
    // std::thread still joinable at destruction would also call std::terminate.
    stop();
}

QByteArray DemoServer::parameterPage()
{
    // DK_WS carries the namespace base; the other parameters are served with the %domain%
    // placeholder left unexpanded, and lines end in CRLF.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                             "<Parameters>\r\n"
                             "  <Parameter Id=\"DK_WS\">") +
           serviceNamespaceBase().toUtf8() +
           QByteArrayLiteral("</Parameter>\r\n"
                             "  <Parameter Id=\"DK_PATH\">http://%domain%</Parameter>\r\n"
                             "  <Parameter Id=\"DK_RESOURCES\">http://%domain%/resources</Parameter>\r\n"
                             "  <Parameter Id=\"DK_WB\">http://%domain%/book/default.asp</Parameter>\r\n"
                             "</Parameters>\r\n");
}

QString DemoServer::baseUrl() const
{
    // m_port is 0 until start binds and -1 after a failed fixed-port bind, so this names a real
    // port only once start has returned true.
    return QStringLiteral("http://%1:%2").arg(m_options.address).arg(m_port);
}

void DemoServer::setBehaviour(const QString& method, const MethodBehaviour& behaviour)
{
    std::lock_guard lock(m_mutex);
    // insert replaces any earlier behaviour for the method; the next request for it sees the
    // change, because handlers read it under the same lock.
    m_behaviours.insert(method, behaviour);
}

MethodBehaviour DemoServer::behaviour(const QString& method) const
{
    std::lock_guard lock(m_mutex);
    // value() gives a default MethodBehaviour, with no delay, fault or drop, for a method never
    // set.
    return m_behaviours.value(method);
}

QStringList DemoServer::requestLog() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read it while handler threads keep appending.
    return m_log;
}

void DemoServer::logRequest(const QString& verb, const QString& path, const QString& detail)
{
    // trimmed drops the trailing space left by an empty detail, e.g. "GET /desktop.asp".
    const QString line = (verb + QLatin1Char(' ') + path + QLatin1Char(' ') + detail).trimmed();
    // Under the lock: the server's threads write the log one line at a time.
    std::lock_guard lock(m_mutex);
    m_log.append(line);
    if (m_options.log) {
        // The callback runs under the lock, so it sees lines one at a time in m_log's order; it
        // must not call requestLog or setBehaviour, because the mutex is not recursive.
        m_options.log(line);
    }
}

bool DemoServer::start(QString* error)
{
    // Fails before any server exists; the reason comes from the resource store.
    if (!m_resources.load(m_options.resources, m_options.versionFolder, error, m_options.packageCache)) {
        return false;
    }
    // A fresh server on each start, so a start after stop registers its routes anew.
    m_server = std::make_unique<httplib::Server>();
    httplib::Server& server = *m_server;

    server.Get("/desktop.asp", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(parameterPage().toStdString(), "text/xml; charset=utf-8");
    });

    server.Post("/Common.asmx", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string action = request.get_header_value("SOAPAction");
        // The service answers before any behaviour is applied, so a delayed, dropped or faulted
        // call still goes through the service.
        SoapService::Reply reply = m_service.handle(action, request.body);
        // Falls back to the header's method name when the reply names none, so behaviours and log
        // lines key on the same name either way.
        const QString method = reply.method.empty() ? soapMethodOf(action) : QString::fromStdString(reply.method);
        const MethodBehaviour how = behaviour(method);
        QString detail = method;
        if (how.delayMs > 0) {
            detail += QStringLiteral(" (delayed %1 ms)").arg(how.delayMs);
        }
        // Drop wins over fault, and fault over a refused reply; e.g. a delayed, faulted call logs
        // "GetNews (delayed 500 ms) (fault)".
        if (how.drop) {
            detail += QStringLiteral(" (dropped)");
        } else if (how.fault) {
            detail += QStringLiteral(" (fault)");
        } else if (reply.status != 200) {
            detail += QStringLiteral(" (refused)");
        }
        // Logged before the delay, so the log keeps arrival order rather than completion order.
        logRequest(QStringLiteral("POST"), QStringLiteral("/Common.asmx"), detail);
        if (how.delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(how.delayMs));
        }
        if (how.drop) {
            // The headers go out, then the connection closes: the caller never gets a whole answer.
            response.set_content_provider(1024, "text/xml; charset=utf-8",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (how.fault) {
            // The fault replaces whatever the service answered, a success included.
            reply.status = 500;
            reply.body = SoapService::fault("Server", "Server was unable to process request. ---> " +
                                                          method.toStdString() + " is switched to fail.");
        }
        response.status = reply.status;
        response.set_content(reply.body, "text/xml; charset=utf-8");
    });

    server.Get("/Common.asmx", [this](const httplib::Request& request, httplib::Response& response) {
        bool wsdl = false;
        // Any query key equal to "wsdl" ignoring case selects the WSDL, so "?WSDL" and "?wsdl"
        // both work; the value is never read.
        for (const auto& [key, value] : request.params) {
            wsdl = wsdl || QString::fromStdString(key).compare(QLatin1String("wsdl"), Qt::CaseInsensitive) == 0;
        }
        if (wsdl) {
            // The address comes from baseUrl, so the WSDL names the port actually bound, including
            // one chosen with port 0.
            response.set_content(m_service.wsdl((baseUrl() + QLatin1String("/Common.asmx")).toStdString()),
                                 "text/xml; charset=utf-8");
            return;
        }
        QString page = QStringLiteral("<!DOCTYPE html><html><body><h1>Common</h1><p>Operations:</p><ul>");
        for (const QString& name : SoapService::methodNames()) {
            page += QStringLiteral("<li>%1</li>").arg(name);
        }
        page += QStringLiteral("</ul><p><a href=\"Common.asmx?WSDL\">Service description</a></p></body></html>");
        response.set_content(page.toStdString(), "text/html; charset=utf-8");
    });

    // The pattern captures one path segment, so names with a slash never reach the store;
    // matches[1] is that segment.
    server.Get(R"(/resources/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const ServedFile* file = m_resources.find(QString::fromStdString(request.matches[1]));
        if (!file) {
            response.status = 404;
            response.set_content("No such file.", "text/plain");
            return;
        }
        response.set_header("Last-Modified", httpDate(file->lastModified));
        response.set_content(file->bytes.toStdString(), file->contentType.constData());
    });

    // request.params may repeat a key; QMap::insert overwrites, so the last value for a key is
    // kept.
    const auto pages = [this](const httplib::Request& request, httplib::Response& response) {
        QMap<QString, QString> query;
        for (const auto& [key, value] : request.params) {
            query.insert(QString::fromStdString(key), QString::fromStdString(value));
        }
        response.set_content(m_pages.page(query, m_clock()).toStdString(), "text/html; charset=utf-8");
    };
    server.Get("/book/default.asp", pages);
    server.Get("/", pages);

    // Logged before the answer goes out, so the log keeps the order in which a client asked.
    server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // SOAP posts are skipped here because their handler already logged them with the method;
        // other requests log the full target, with the status only when it is not 200.
        if (request.method != "POST" || request.path != "/Common.asmx") {
            logRequest(QString::fromStdString(request.method), QString::fromStdString(request.target),
                       response.status == 200 ? QString() : QString::number(response.status));
        }
    });

    server.set_socket_options(listenOptions);
    const std::string address = m_options.address.toStdString();
    if (m_options.port == 0) {
        // bind_to_any_port returns the port it chose, or a negative value on failure.
        m_port = server.bind_to_any_port(address.c_str());
    } else {
        m_port = server.bind_to_port(address.c_str(), m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) {
        if (error) {
            // The message takes the probe's reason when it has one, e.g. "cannot listen on
            // <address>:8080: the port is taken (another program listens on it)".
            const QString why = bindFailure(m_options.address, m_options.port);
            *error = QStringLiteral("cannot listen on %1:%2%3")
                         .arg(m_options.address)
                         .arg(m_options.port)
                         .arg(why.isEmpty() ? QString() : QLatin1String(": ") + why);
        }
        // Dropping the server here leaves stop and a later start with nothing left over.
        m_server.reset();
        return false;
    }
    // The lambda holds a reference to the server object, which m_server keeps alive until stop has
    // joined this thread.
    m_thread = std::thread([&server] { server.listen_after_bind(); });
    // Waits at most 10 seconds for the loop to report running, so a client started right after
    // start finds it serving; true is returned even if the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DemoServer::stop()
{
    // The server is stopped first so that listen_after_bind returns and the join can finish; when
    // nothing was started, each step is skipped.
    if (m_server) {
        m_server->stop();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_server.reset();
}
