#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// How to reach the Internet: each program passes its own copy (the ticker its program state,
// the worker and the updater theirs).
struct InternetSettings
{
    bool proxyEnable = false;
    // "host:port", or the per-scheme form "http=host:port;https=host:port".
    QString proxyServer;
    // With the proxy off: take it from the environment (http_proxy, https_proxy, no_proxy), for
    // a user whose settings name no proxy at all.
    bool proxyFromEnvironment = false;
    // Sent as the User-Agent header; empty sends none.
    QString userAgent;
    int connectTimeoutMs = 15000;
    // A request during which no byte moves for this long is abandoned.
    int transferTimeoutMs = 30000;
};

// The outcome of one request; the headers are those of the last answer after redirects.
struct HttpReply
{
    bool answered = false; // a complete HTTP answer arrived, whatever its status
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString error; // why there is no complete answer, for diagnostics

    bool ok() const { return answered && status >= 200 && status < 300; }
    // The value of the first header of that name (any case); null when absent.
    QByteArray header(QByteArrayView name) const;
};

// One request as an engine carries it: the address checked, the deadline and size bound set.
struct TransferRequest
{
    enum class Verb
    {
        Get,
        Head,
        Post
    };
    Verb verb = Verb::Get;
    QUrl url; // http or https
    QByteArray body;
    QList<QByteArray> headers; // "Name: value" lines, after the fixed ones
    InternetSettings settings;
    std::function<bool(QByteArrayView)> bodyHandler; // as HttpTransfer::BodyHandler
    std::chrono::milliseconds deadline{0};
    qint64 maxBody = 0; // bound of a body kept in the reply
    // The low-speed rule (TransferLimits): the floor in bytes a second, and the stretch.
    qint64 lowSpeedBytes = 0;
    std::chrono::milliseconds lowSpeedTime{0};
};

// One blocking HTTP request; safe to use on any thread. The program chooses the engine that
// carries it (setTransferEngine): libcurl in the worker and the updater, Qt Network in the ticker,
// which has Qt's stack loaded anyway and so keeps no second one. Both keep the same rules:
// only http and https are spoken, nothing comes from a cache. Redirects are followed, except from
// https to http and, for a POST, a 307 or 308 to another host. Certificates are always checked,
// against the system's store or the one the environment names (CURL_CA_BUNDLE, SSL_CERT_FILE,
// SSL_CERT_DIR). A reply kept in memory is bounded, and every request has a total deadline by
// kind (TransferLimits) besides the no-data time-out.
class HttpTransfer
{
public:
    // Receives the body of a successful answer piece by piece; returning false aborts.
    using BodyHandler = std::function<bool(QByteArrayView)>;

    explicit HttpTransfer(InternetSettings settings);

    // With a handler the body is handed over as it arrives instead of being kept in the reply.
    void setBodyHandler(BodyHandler handler) { m_bodyHandler = std::move(handler); }
    // Overrides the deadline of the request's kind.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

    HttpReply get(const QString& url);
    HttpReply head(const QString& url);
    HttpReply post(const QString& url, const QByteArray& body, const QList<QByteArray>& headers);

private:
    HttpReply perform(TransferRequest::Verb verb, const QString& url, const QByteArray& body,
                      const QList<QByteArray>& headers);

    InternetSettings m_settings;
    BodyHandler m_bodyHandler;
    std::optional<std::chrono::milliseconds> m_deadline;
};

// Carries one request to its end within its deadline and bounds.
using TransferEngine = HttpReply (*)(const TransferRequest& request);

// The engine of every HttpTransfer in the process, set at the start of main; without one a
// request ends at once with an error.
void setTransferEngine(TransferEngine engine);
TransferEngine transferEngine();

// The rules both engines keep.
namespace TransferRules {

// A text bound for a header or an option, without the control characters that could end it.
QByteArray headerText(const QString& text);
// The proxy for one scheme from "host:port" or "http=host:port;https=host:port"; empty for direct.
QByteArray proxyFor(const InternetSettings& settings, const QString& scheme);
// Every request asks the server itself: a proxy on the way must not answer from its cache.
QList<QByteArray> fixedHeaders();
// False for a redirect from https to http or to another scheme, and for a POST sent on to another
// place (host, port or scheme) by a 307 or 308, which would send its body there.
bool redirectAllowed(const QUrl& from, const QUrl& to, int status, bool post);
// The certificate file and folder the environment names (CURL_CA_BUNDLE before SSL_CERT_FILE,
// SSL_CERT_DIR); empty for the system's store.
QByteArray certificateFile();
QByteArray certificateFolder();
// Watches one request for the low-speed rule: over each stretch of `time` from the start, the
// bytes moved (both ways) must reach `bytesPerSecond` a second on average. A floor or stretch of
// 0 turns it off.
class LowSpeedWatch
{
public:
    LowSpeedWatch(qint64 bytesPerSecond, std::chrono::milliseconds time);
    // With the bytes moved so far; true once a whole stretch fell short of the floor.
    bool tooSlow(qint64 moved, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    qint64 m_floor;
    std::chrono::milliseconds m_time;
    std::chrono::steady_clock::time_point m_start;
    qint64 m_startMoved = 0;
};

// The error texts both engines give for the same ends.
QString stalledText(int milliseconds);
QString lateText(qint64 milliseconds);
QString redirectRefusedText();
QString tooLargeText();
QString tooSlowText(qint64 bytesPerSecond, std::chrono::milliseconds time);

} // namespace TransferRules
