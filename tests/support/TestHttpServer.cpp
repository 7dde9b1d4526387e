/*
 * Runs a cpp-httplib server on a loopback port whose GET and POST requests all go through
 * dispatch, which logs each one and looks up a handler by method and exact path. The constructor
 * binds first, widens the listen backlog on the bound socket, then listens on a thread of its own
 * and waits up to ten seconds for it to run. Tests register handlers and read the log from their
 * thread while server threads call dispatch, so both sides take m_mutex. The destructor sets
 * m_stopping and wakes the hang and trickle handlers before stopping the server, so their worker
 * threads can end before the join.
 */
#include "TestHttpServer.h"

#include <QLocale>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

// The library listens with a backlog of 5: a burst of connections (dozens of requests at once)
// would lose SYNs and wait a second for each retry. Listening again on the bound socket widens
// the backlog; the socket is found by its port.
void widenBacklog(int port)
{
    // The scan covers descriptors below the soft open-file limit, capped at 65536, or below 1024
    // when the limit cannot be read; a limit of 1048576, for example, scans 0 to 65535.
    rlimit files{};
    const int last = getrlimit(RLIMIT_NOFILE, &files) == 0 ? int(std::min<rlim_t>(files.rlim_cur, 65536)) : 1024;
    for (int fd = 0; fd < last; ++fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int listening = 0;
        socklen_t flagLength = sizeof listening;
        // Only an IPv4 socket bound to this port that already listens matches, and the scan stops
        // at the first one.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
            ntohs(address.sin_port) == port &&
            getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) == 0 && listening) {
            ::listen(fd, SOMAXCONN);
            return;
        }
    }
}

} // namespace

TestHttpServer::TestHttpServer()
{
    // Both routes use the catch-all ".*", so the library itself never answers 404; dispatch
    // decides by exact path.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        dispatch(request, response);
    };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    // A port of zero or less means no loopback port could be bound, and the constructor throws.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("the test server cannot bind a loopback port");
    }
    // The socket already listens after bind_to_any_port, so it can be found and widened here,
    // before any client connects.
    widenBacklog(m_port);
    // listen_after_bind blocks in its accept loop, hence its own thread, which the destructor
    // joins.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond so that requests sent right after construction find the server
    // running; after ten seconds the constructor returns anyway.
    while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestHttpServer::~TestHttpServer()
{
    {
        // m_stopping is set under the mutex so that a handler waiting on m_stopped cannot miss it
        // between checking the predicate and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Waking the waiting handlers before stop lets their responses finish, so the server's workers
    // and then the listening thread can end before join.
    m_stopped.notify_all();
    m_server.stop();
    m_thread.join();
}

std::string TestHttpServer::Request::header(const std::string& name) const
{
    // Names are compared without regard to case, and the first match wins; a missing header gives
    // an empty string.
    for (const auto& [key, value] : headers) {
        if (QString::fromStdString(key).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void TestHttpServer::onGet(const std::string& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Registering the same path again replaces the earlier handler; the lock is needed because
    // dispatch reads the map on server threads.
    m_handlers[{"GET", path}] = std::move(handler);
}

void TestHttpServer::onPost(const std::string& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[{"POST", path}] = std::move(handler);
}

void TestHttpServer::serveFile(const std::string& path, const QByteArray& body, const QDateTime& lastModified,
                               const std::string& contentType)
{
    // An invalid time leaves modified empty, so no Last-Modified header is sent; body, date and
    // type are captured by value, so the handler needs none of the caller's arguments.
    const std::string modified = lastModified.isValid() ? httpDate(lastModified) : std::string();
    onGet(path, [body, modified, contentType](const httplib::Request&, httplib::Response& response) {
        if (!modified.empty()) {
            response.set_header("Last-Modified", modified);
        }
        response.set_content(body.toStdString(), contentType.c_str());
    });
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // A copy, so the test can go through it while server threads keep appending.
    return m_requests;
}

int TestHttpServer::count(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const Request& r : m_requests) {
        // Only exact matches count: a HEAD request is logged as "HEAD" even though the GET handler
        // answers it.
        n += r.method == method && r.path == path ? 1 : 0;
    }
    return n;
}

void TestHttpServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

TestHttpServer::Handler TestHttpServer::hang()
{
    return [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        // The handler holds its server worker until the destructor sets m_stopping, then answers
        // 503.
        m_stopped.wait(lock, [this] { return m_stopping; });
        response.status = 503;
    };
}

TestHttpServer::Handler TestHttpServer::trickle(int bytes, std::chrono::milliseconds interval, int piece)
{
    return [this, bytes, interval, piece](const httplib::Request&, httplib::Response& response) {
        // The count of bytes sent is kept outside the provider, which the library calls once for
        // each chunk.
        auto sent = std::make_shared<int>(0);
        response.set_chunked_content_provider(
            "text/plain", [this, bytes, interval, piece, sent](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(m_mutex);
                // Each call first waits one interval, returning early when the server stops; then
                // it ends the body on stop or once all bytes are out.
                if (m_stopped.wait_for(lock, interval, [this] { return m_stopping; }) || *sent >= bytes) {
                    sink.done();
                    return true;
                }
                // Unlocked before writing, so a slow client does not hold the mutex against
                // dispatch and the destructor.
                lock.unlock();
                // Sends at most piece bytes of what is left: with bytes 5 and piece 2 the chunks
                // are 2, 2 and 1, and the next call ends the body.
                const std::string bytesNow(size_t(std::min(piece, bytes - *sent)), 'x');
                *sent += int(bytesNow.size());
                // A failed write returns false, which ends the response.
                return sink.write(bytesNow.data(), bytesNow.size());
            });
    };
}

TestHttpServer::Handler TestHttpServer::cutOff()
{
    return [](const httplib::Request& request, httplib::Response& response) {
        // HEAD gets an empty answer with no content provider, hence no announced length.
        if (request.method == "HEAD") {
            return;
        }
        response.set_content_provider(100000, "application/octet-stream",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          // Each call writes 10000 bytes whatever length is asked
                                          // for: offsets 0 to 40000 give five pieces, and at 50000
                                          // returning false breaks the transfer off short of the
                                          // announced 100000.
                                          if (offset >= 50000) {
                                              return false;
                                          }
                                          const std::string piece(10000, 'c');
                                          sink.write(piece.data(), piece.size());
                                          return true;
                                      });
    };
}

std::string TestHttpServer::httpDate(const QDateTime& time)
{
    // The C locale keeps English day and month names whatever the test's locale; the UTC
    // conversion makes the fixed 'GMT' label true.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString();
}

void TestHttpServer::dispatch(const httplib::Request& request, httplib::Response& response)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Every request is logged before the lookup, those to unknown paths included.
        m_requests.push_back({request.method, request.path, request.headers, request.body});
        // HEAD uses the GET handler, as onGet promises.
        const std::string method = request.method == "HEAD" ? "GET" : request.method;
        const auto it = m_handlers.find({method, request.path});
        if (it != m_handlers.end()) {
            handler = it->second;
        }
    }
    // The handler is copied out and called after the lock is released: hang and trickle take
    // m_mutex themselves, and a slow handler must not block other requests or registration.
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("not found", "text/plain");
    }
}
