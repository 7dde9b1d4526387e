#include "QtTransfer.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace {

// "host:port" or "scheme://host:port" as a proxy; a SOCKS scheme names a SOCKS proxy.
QNetworkProxy proxyFromText(const QByteArray& text)
{
    if (text.isEmpty()) {
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    const QString withScheme =
        text.contains("://") ? QString::fromUtf8(text) : QStringLiteral("http://") + QString::fromUtf8(text);
    const QUrl url(withScheme);
    const bool socks = url.scheme().startsWith(QLatin1String("socks"), Qt::CaseInsensitive);
    QNetworkProxy proxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, url.host(),
                        quint16(url.port(1080))); // curl's default proxy port
    if (!url.userName().isEmpty()) {
        proxy.setUser(url.userName());
        proxy.setPassword(url.password());
    }
    return proxy;
}

// The environment's proxy for a scheme as curl reads it: http_proxy (lower case only),
// https_proxy or HTTPS_PROXY, then all_proxy or ALL_PROXY; none for a host no_proxy names.
QByteArray environmentProxy(const QUrl& url)
{
    QByteArray noProxy = qgetenv("no_proxy");
    if (noProxy.isEmpty()) {
        noProxy = qgetenv("NO_PROXY");
    }
    const QByteArray host = url.host().toLower().toUtf8();
    for (QByteArray entry : noProxy.split(',')) {
        entry = entry.trimmed().toLower();
        if (entry.startsWith('.')) {
            entry.remove(0, 1);
        }
        if (entry == "*" || (!entry.isEmpty() && (host == entry || host.endsWith("." + entry)))) {
            return {};
        }
    }
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QByteArray proxy = https ? qgetenv("https_proxy") : qgetenv("http_proxy");
    if (proxy.isEmpty() && https) {
        proxy = qgetenv("HTTPS_PROXY");
    }
    if (proxy.isEmpty()) {
        proxy = qgetenv("all_proxy");
    }
    if (proxy.isEmpty()) {
        proxy = qgetenv("ALL_PROXY");
    }
    return TransferRules::headerText(QString::fromUtf8(proxy));
}

// Chooses the proxy per address, so that a redirect to the other scheme takes that scheme's.
class ProxyChoice : public QNetworkProxyFactory
{
public:
    explicit ProxyChoice(const InternetSettings& settings) : m_settings(settings) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QUrl url = query.url();
        if (m_settings.proxyEnable || !m_settings.proxyFromEnvironment) {
            return {proxyFromText(TransferRules::proxyFor(m_settings, url.scheme().toLower()))};
        }
        return {proxyFromText(environmentProxy(url))};
    }

private:
    InternetSettings m_settings;
};

// Built once per certificate place the environment names: reading a store takes a while.
QSslConfiguration tlsConfiguration()
{
    static QMutex mutex;
    static std::optional<QSslConfiguration> made;
    static QByteArray madeFor;
    const QByteArray file = TransferRules::certificateFile();
    const QByteArray folder = TransferRules::certificateFolder();
    const QByteArray key = file + '\0' + folder;
    const QMutexLocker lock(&mutex);
    if (made && madeFor == key) {
        return *made;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!file.isEmpty()) {
        tls.setCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(file)));
    }
    if (!folder.isEmpty()) {
        tls.addCaCertificates(QString::fromLocal8Bit(folder) + QStringLiteral("/*"), QSsl::Pem,
                              QSslCertificate::PatternSyntax::Wildcard);
    }
    made = tls;
    madeFor = key;
    return tls;
}

// Why a finished reply holds no complete answer: an error of the connection, not an HTTP status.
bool statusOnlyError(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError &&
            error != QNetworkReply::ContentReSendError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

// The answers Qt Network counts as redirects when a Location comes with them.
bool redirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// One request, and the redirects it meets, on the current thread's event loop. Redirects are
// followed here, each with a reply of its own started once the previous one has finished: Qt's
// own following sometimes sent the redirected request a second time on the same connection
// (its first request's handler was started again with the second), and a POST must never be sent
// twice where libcurl sends it once.
HttpReply run(const TransferRequest& request)
{
    using Verb = TransferRequest::Verb;
    const InternetSettings& settings = request.settings;
    HttpReply result;

    QNetworkAccessManager manager;
    manager.setProxyFactory(new ProxyChoice(settings));
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setAutoDeleteReplies(false);

    QNetworkRequest ask(request.url);
    ask.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    ask.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    ask.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    ask.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    ask.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    ask.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Only an https address loads the TLS stack; a redirect from http to https checks the
    // certificate against the system's store.
    if (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        ask.setSslConfiguration(tlsConfiguration());
    }
    const QByteArray agent = TransferRules::headerText(settings.userAgent);
    if (!agent.isEmpty()) {
        ask.setRawHeader("User-Agent", agent);
    }
    // Bodies as the server holds them, as libcurl asks for them: no inflating on the way.
    ask.setRawHeader("Accept-Encoding", "identity");
    QList<QByteArray> lines = TransferRules::fixedHeaders();
    lines += request.headers;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            ask.setRawHeader(line.left(colon).trimmed(),
                             TransferRules::headerText(QString::fromUtf8(line.mid(colon + 1).trimmed())));
        }
    }

    QEventLoop loop;
    bool stalled = false, late = false, refused = false, tooLarge = false, stopped = false, tooMany = false;
    bool tooSlow = false;
    Verb verb = request.verb;
    QUrl current = request.url;
    int redirectsLeft = 10;
    std::unique_ptr<QNetworkReply> reply;
    const auto stop = [&](bool& why) {
        why = true;
        reply->abort();
    };
    // An answer that sends the request on: its body is never content.
    const auto redirecting = [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return redirectStatus(status) && reply->hasRawHeader("Location");
    };

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(late); });
    deadline.start(int(std::min<qint64>(request.deadline.count(), std::numeric_limits<int>::max())));
    // Nothing moved for the no-data time-out, or no connection within the connect time-out.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] { stop(stalled); });
    QTimer connecting;
    connecting.setSingleShot(true);
    QObject::connect(&connecting, &QTimer::timeout, &loop, [&] { stop(late); });
    const auto moved = [&idle, &settings] { idle.start(settings.transferTimeoutMs); };
    // The low-speed rule, looked at a few times a stretch (and at least once a second, as libcurl
    // does), counting the bytes of every answer on the way and those sent.
    qint64 received = 0;
    qint64 sent = 0;
    TransferRules::LowSpeedWatch lowSpeed(request.lowSpeedBytes, request.lowSpeedTime);
    QTimer speedCheck;
    QObject::connect(&speedCheck, &QTimer::timeout, &loop, [&] {
        if (lowSpeed.tooSlow(received + sent)) {
            stop(tooSlow);
        }
    });
    if (request.lowSpeedBytes > 0 && request.lowSpeedTime.count() > 0) {
        speedCheck.start(int(std::clamp<qint64>(request.lowSpeedTime.count() / 4, 10, 1000)));
    }

    const auto send = [&](const QNetworkRequest& what) {
        reply.reset(verb == Verb::Head   ? manager.head(what)
                    : verb == Verb::Post ? manager.post(what, request.body)
                                         : manager.get(what));
        QNetworkReply* r = reply.get();
        idle.start(settings.transferTimeoutMs);
        connecting.start(settings.connectTimeoutMs);
        QObject::connect(r, &QNetworkReply::requestSent, &connecting, &QTimer::stop);
        QObject::connect(r, &QNetworkReply::uploadProgress, r, [&, previous = qint64(0)](qint64 bytes, qint64) mutable {
            sent += std::max<qint64>(bytes - previous, 0);
            previous = bytes;
            moved();
        });
        QObject::connect(r, &QNetworkReply::downloadProgress, r, moved);
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, moved);
        QObject::connect(r, &QNetworkReply::readyRead, r, [&, r] {
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray piece = r->readAll();
            received += piece.size();
            moved();
            if (redirecting()) {
                return;
            }
            // Error pages are kept (a SOAP fault travels in one) but never handed on as content.
            if (request.bodyHandler && status >= 200 && status < 300) {
                if (!request.bodyHandler(piece)) {
                    stop(stopped);
                }
                return;
            }
            if (result.body.size() + piece.size() > request.maxBody) {
                stop(tooLarge);
                return;
            }
            result.body.append(piece);
        });
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    };

    send(ask);
    for (;;) {
        if (!reply->isFinished()) {
            loop.exec();
        }
        const bool interrupted = stalled || late || refused || tooLarge || stopped || tooSlow;
        if (interrupted || reply->error() != QNetworkReply::NoError || !redirecting()) {
            break;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = current.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        if (redirectsLeft-- == 0) {
            tooMany = true;
            break;
        }
        if (!TransferRules::redirectAllowed(current, target, status, verb == Verb::Post)) {
            refused = true;
            break;
        }
        // As libcurl and browsers do: a POST answered by 301, 302 or 303 goes on as a GET.
        QNetworkRequest next = ask;
        if (verb == Verb::Post && (status == 301 || status == 302 || status == 303)) {
            verb = Verb::Get;
            next.setRawHeader("Content-Type", QByteArray());
        }
        next.setUrl(target);
        current = target;
        send(next);
    }
    QNetworkReply* r = reply.get();

    result.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool interrupted = stalled || late || refused || tooLarge || stopped || tooMany || tooSlow;
    result.answered = !interrupted && result.status > 0 && statusOnlyError(r->error());
    if (!result.answered) {
        result.error = stalled    ? TransferRules::stalledText(settings.transferTimeoutMs)
                       : tooSlow  ? TransferRules::tooSlowText(request.lowSpeedBytes, request.lowSpeedTime)
                       : late     ? TransferRules::lateText(request.deadline.count())
                       : refused  ? TransferRules::redirectRefusedText()
                       : tooLarge ? TransferRules::tooLargeText()
                       : stopped  ? QStringLiteral("stopped by the receiver")
                       : tooMany  ? QStringLiteral("too many redirects")
                                  : r->errorString();
    }
    for (const auto& [name, value] : r->rawHeaderPairs()) {
        result.headers.append({name, value});
    }
    return result;
}

} // namespace

namespace QtTransfer {

void use()
{
    setTransferEngine(&perform);
}

HttpReply perform(const TransferRequest& request)
{
    HttpReply reply;
    std::unique_ptr<QThread> thread(QThread::create([&] { reply = run(request); }));
    thread->start();
    thread->wait();
    return reply;
}

} // namespace QtTransfer
