#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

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

// One blocking HTTP request over libcurl's easy interface; safe to use on any thread.
// Only http and https are spoken, nothing comes from a cache. Redirects are followed, except from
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
    enum class Verb
    {
        Get,
        Head,
        Post
    };
    HttpReply perform(Verb verb, const QString& url, const QByteArray& body, const QList<QByteArray>& headers);

    InternetSettings m_settings;
    BodyHandler m_bodyHandler;
    std::optional<std::chrono::milliseconds> m_deadline;
};
