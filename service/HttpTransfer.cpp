/*
 * Checks each HTTP request and hands it to the process-wide engine, and holds the rules both
 * engines share. get, head and post all go through perform, which normalizes the address, refuses
 * anything but http and https, fills a TransferRequest from the settings, the body handler and the
 * current TransferLimits, and picks a deadline. The engine pointer is the only shared state and is
 * atomic, so setting and reading it on different threads do not race.
 */
#include "HttpTransfer.h"

#include "TransferLimits.h"

#include <atomic>

namespace {

std::atomic<TransferEngine> gEngine{nullptr};

// Windows writes an address without a scheme as "host/path".
QUrl parsedUrl(const QString& url)
{
    QString text = url.trimmed();
    if (!text.contains(QLatin1String("://"))) {
        text.prepend(QLatin1String("http://"));
    }
    return QUrl(text, QUrl::TolerantMode);
}

bool isWebScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int defaultPort(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

} // namespace

void setTransferEngine(TransferEngine engine)
{
    gEngine = engine;
}

TransferEngine transferEngine()
{
    return gEngine;
}

namespace TransferRules {

QByteArray headerText(const QString& text)
{
    QByteArray out = text.toUtf8();
    // Drops bytes below 0x20 and DEL, so a CR or LF in a setting cannot end the line and start
    // another header; multibyte UTF-8 bytes are all 0x80 or above and stay.
    out.removeIf([](char c) { return quint8(c) < 0x20 || c == 0x7F; });
    return out;
}

QByteArray proxyFor(const InternetSettings& settings, const QString& scheme)
{
    const QString server = settings.proxyServer.trimmed();
    if (!settings.proxyEnable || server.isEmpty()) {
        return {};
    }
    if (!server.contains(QLatin1Char('='))) {
        return headerText(server);
    }
    const QStringList entries = server.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // With "http=p1:80;https=p2:443" and scheme "https" the second entry gives "p2:443"; a
        // scheme without an entry gets an empty result, so it goes direct.
        if (eq > 0 && entry.left(eq).trimmed().compare(scheme, Qt::CaseInsensitive) == 0) {
            return headerText(entry.mid(eq + 1).trimmed());
        }
    }
    return {};
}

QList<QByteArray> fixedHeaders()
{
    return {QByteArrayLiteral("Cache-Control: no-cache"), QByteArrayLiteral("Pragma: no-cache")};
}

bool redirectAllowed(const QUrl& from, const QUrl& to, int status, bool post)
{
    if (!isWebScheme(to.scheme())) {
        return false;
    }
    const bool fromHttps = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool toHttps = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (fromHttps && !toHttps) {
        return false;
    }
    const bool samePlace = to.host().compare(from.host(), Qt::CaseInsensitive) == 0 &&
                           to.port(defaultPort(to)) == from.port(defaultPort(from)) &&
                           to.scheme().compare(from.scheme(), Qt::CaseInsensitive) == 0;
    return !(post && (status == 307 || status == 308) && !samePlace);
}

QByteArray certificateFile()
{
    // CURL_CA_BUNDLE wins when set and non-empty; otherwise SSL_CERT_FILE, which may also be
    // empty.
    return qEnvironmentVariableIsEmpty("CURL_CA_BUNDLE") ? qgetenv("SSL_CERT_FILE") : qgetenv("CURL_CA_BUNDLE");
}

QByteArray certificateFolder()
{
    return qgetenv("SSL_CERT_DIR");
}

QString stalledText(int milliseconds)
{
    return QStringLiteral("no data moved for %1 ms").arg(milliseconds);
}

QString lateText(qint64 milliseconds)
{
    return QStringLiteral("not done within %1 ms").arg(milliseconds);
}

QString redirectRefusedText()
{
    return QStringLiteral("redirect refused");
}

QString tooLargeText()
{
    return QStringLiteral("answer too large");
}

QString tooSlowText(qint64 bytesPerSecond, std::chrono::milliseconds time)
{
    return QStringLiteral("slower than %1 bytes a second for %2 ms").arg(bytesPerSecond).arg(time.count());
}

LowSpeedWatch::LowSpeedWatch(qint64 bytesPerSecond, std::chrono::milliseconds time)
    : m_floor(bytesPerSecond), m_time(time), m_start(std::chrono::steady_clock::now())
{}

bool LowSpeedWatch::tooSlow(qint64 moved, std::chrono::steady_clock::time_point now)
{
    if (m_floor <= 0 || m_time.count() <= 0 || now - m_start < m_time) {
        return false;
    }
    const auto stretch = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start);
    // Compares without division: with a floor of 1000 bytes a second over 30000 ms, fewer than
    // 30000 bytes in that stretch is too slow. A stretch measured longer than m_time raises the
    // needed bytes with it.
    if ((moved - m_startMoved) * 1000 < m_floor * stretch.count()) {
        return true;
    }
    // A stretch that met the floor starts the next, so each is judged on its own bytes rather than
    // the average since the start.
    m_start = now;
    m_startMoved = moved;
    return false;
}

} // namespace TransferRules

QByteArray HttpReply::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

HttpTransfer::HttpTransfer(InternetSettings settings) : m_settings(std::move(settings)) {}

HttpReply HttpTransfer::get(const QString& url)
{
    return perform(TransferRequest::Verb::Get, url, {}, {});
}

HttpReply HttpTransfer::head(const QString& url)
{
    return perform(TransferRequest::Verb::Head, url, {}, {});
}

HttpReply HttpTransfer::post(const QString& url, const QByteArray& body, const QList<QByteArray>& headers)
{
    return perform(TransferRequest::Verb::Post, url, body, headers);
}

HttpReply HttpTransfer::perform(TransferRequest::Verb verb, const QString& url, const QByteArray& body,
                                const QList<QByteArray>& headers)
{
    HttpReply reply;
    TransferRequest request;
    request.url = parsedUrl(url);
    if (!request.url.isValid() || request.url.host().isEmpty()) {
        reply.error = QStringLiteral("invalid address");
        return reply;
    }
    if (!isWebScheme(request.url.scheme())) {
        reply.error = QStringLiteral("only http and https are spoken");
        return reply;
    }
    const TransferEngine engine = transferEngine();
    if (!engine) {
        reply.error = QStringLiteral("no HTTP engine");
        return reply;
    }
    const TransferLimits limits = transferLimits();
    request.verb = verb;
    request.body = body;
    request.headers = headers;
    request.settings = m_settings;
    request.bodyHandler = m_bodyHandler;
    request.maxBody = limits.replyBytes;
    request.lowSpeedBytes = limits.lowSpeedBytes;
    request.lowSpeedTime = limits.lowSpeedTime;
    using Verb = TransferRequest::Verb;
    // setDeadline wins; otherwise HEAD, then POST, then a GET with a body handler, and last a
    // plain GET take their kind's limit, so a HEAD or POST with a handler still gets its own
    // kind's deadline.
    request.deadline = m_deadline           ? *m_deadline
                       : verb == Verb::Head ? limits.headDeadline
                       : verb == Verb::Post ? limits.soapDeadline
                       : m_bodyHandler      ? limits.downloadDeadline
                                            : limits.pageDeadline;
    // The engine was read once above, so a setTransferEngine meanwhile does not change which
    // engine carries this request.
    return engine(request);
}
