#include "CurlTransfer.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

void initCurlOnce()
{
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(initialised);
}

struct EasyDeleter
{
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter
{
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The calling thread's transfer handle, kept for its next request (a worker thread makes one
// after another). Every option is reset after a request, so nothing of it (headers, proxy,
// redirects, callbacks) carries over; what stays is the name and TLS session caches. A request
// made while the thread's handle is busy (from inside a body handler) gets one of its own.
class TransferHandle
{
public:
    TransferHandle()
    {
        Kept& kept = threadKept();
        if (kept.busy) {
            m_own.reset(curl_easy_init());
            m_handle = m_own.get();
            return;
        }
        if (!kept.handle) {
            kept.handle.reset(curl_easy_init());
        }
        m_handle = kept.handle.get();
        m_kept = m_handle != nullptr;
        kept.busy = m_kept;
    }
    // A kept handle is reset at once: it holds no pointer into the request that is over.
    ~TransferHandle()
    {
        if (m_kept) {
            curl_easy_reset(m_handle);
            threadKept().busy = false;
        }
    }
    TransferHandle(const TransferHandle&) = delete;
    TransferHandle& operator=(const TransferHandle&) = delete;

    CURL* get() const { return m_handle; }

private:
    struct Kept
    {
        std::unique_ptr<CURL, EasyDeleter> handle;
        bool busy = false;
    };
    static Kept& threadKept()
    {
        thread_local Kept kept;
        return kept;
    }

    std::unique_ptr<CURL, EasyDeleter> m_own;
    CURL* m_handle = nullptr;
    bool m_kept = false;
};

struct TransferState
{
    CURL* handle = nullptr;
    HttpReply* reply = nullptr;
    const std::function<bool(QByteArrayView)>* handler = nullptr;
    int stallLimitMs = 0;
    qint64 maxBody = 0;
    bool post = false;
    curl_off_t lastMoved = -1;
    std::chrono::steady_clock::time_point lastMoveTime;
    bool tooLarge = false;
    bool stalled = false;
    bool redirectRefused = false;
    std::optional<TransferRules::LowSpeedWatch> lowSpeed;
    bool tooSlow = false;
};

// Judges each redirect before libcurl follows it: each answer's Location against the address
// that gave it.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    constexpr QByteArrayView kLocation("location:");
    if (!line.left(kLocation.size()).toLower().startsWith(kLocation)) {
        return bytes;
    }
    long status = 0;
    curl_easy_getinfo(state->handle, CURLINFO_RESPONSE_CODE, &status);
    const char* current = nullptr;
    curl_easy_getinfo(state->handle, CURLINFO_EFFECTIVE_URL, &current);
    if (status < 300 || status > 399 || !current) {
        return bytes;
    }
    const QUrl from(QString::fromUtf8(current));
    const QUrl to = from.resolved(QUrl(QString::fromUtf8(line.mid(kLocation.size()).trimmed())));
    if (!TransferRules::redirectAllowed(from, to, int(status), state->post)) {
        state->redirectRefused = true;
        return 0;
    }
    return bytes;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(state->handle, CURLINFO_RESPONSE_CODE, &status);
    // Error pages are kept (a SOAP fault travels in one) but never handed on as content.
    if (*state->handler && status >= 200 && status < 300) {
        return (*state->handler)(QByteArrayView(data, qsizetype(bytes))) ? bytes : 0;
    }
    if (state->reply->body.size() + qint64(bytes) > state->maxBody) {
        state->tooLarge = true;
        return 0;
    }
    state->reply->body.append(data, qsizetype(bytes));
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* state = static_cast<TransferState*>(user);
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t moved = dlnow + ulnow;
    // libcurl calls at least once a second, data or not.
    if (state->lowSpeed->tooSlow(qint64(moved), now)) {
        state->tooSlow = true;
        return 1;
    }
    if (moved != state->lastMoved) {
        state->lastMoved = moved;
        state->lastMoveTime = now;
        return 0;
    }
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - state->lastMoveTime).count();
    if (idle >= state->stallLimitMs) {
        state->stalled = true;
        return 1;
    }
    return 0;
}

} // namespace

namespace CurlTransfer {

void use()
{
    setTransferEngine(&perform);
}

HttpReply perform(const TransferRequest& request)
{
    initCurlOnce();
    using Verb = TransferRequest::Verb;
    const InternetSettings& settings = request.settings;
    HttpReply reply;
    const QByteArray address = request.url.toEncoded();
    // Declared before the handle: libcurl may use its error buffer until the handle is reset.
    char errorText[CURL_ERROR_SIZE] = {};
    const TransferHandle easy;
    if (!easy.get()) {
        reply.error = QStringLiteral("cannot create a transfer");
        return reply;
    }
    CURL* h = easy.get();
    TransferState state;
    state.handle = h;
    state.reply = &reply;
    state.handler = &request.bodyHandler;
    state.stallLimitMs = settings.transferTimeoutMs;
    state.lastMoveTime = std::chrono::steady_clock::now();
    state.maxBody = request.maxBody;
    state.post = request.verb == Verb::Post;
    state.lowSpeed.emplace(request.lowSpeedBytes, request.lowSpeedTime);

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The connection closes with the request: a kept one would hold one of the threads of a
    // server that serves a connection per thread, for as long as it keeps idle ones open.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.deadline.count()));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);

    // An empty proxy text keeps curl from taking one from the environment; no text at all lets it.
    const QByteArray proxy = TransferRules::proxyFor(settings, request.url.scheme().toLower());
    if (settings.proxyEnable || !settings.proxyFromEnvironment) {
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
    }
    // libcurl reads no certificate variables itself; these are the ones curl and OpenSSL honour.
    const QByteArray bundle = TransferRules::certificateFile();
    if (!bundle.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, bundle.constData());
    }
    const QByteArray certFolder = TransferRules::certificateFolder();
    if (!certFolder.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAPATH, certFolder.constData());
    }
    const QByteArray agent = TransferRules::headerText(settings.userAgent);
    if (!agent.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    }

    curl_slist* list = nullptr;
    for (const QByteArray& line : TransferRules::fixedHeaders()) {
        list = curl_slist_append(list, line.constData());
    }
    list = curl_slist_append(list, "Expect:");
    for (const QByteArray& line : request.headers) {
        list = curl_slist_append(list, line.constData());
    }
    std::unique_ptr<curl_slist, ListDeleter> headerList(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

    switch (request.verb) {
    case Verb::Get:
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
    case Verb::Head:
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        break;
    case Verb::Post:
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        break;
    }

    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    reply.status = int(status);
    reply.answered = result == CURLE_OK;
    if (!reply.answered) {
        if (state.stalled) {
            reply.error = TransferRules::stalledText(settings.transferTimeoutMs);
        } else if (state.tooSlow) {
            reply.error = TransferRules::tooSlowText(request.lowSpeedBytes, request.lowSpeedTime);
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            reply.error = TransferRules::lateText(request.deadline.count());
        } else if (state.redirectRefused) {
            reply.error = TransferRules::redirectRefusedText();
        } else if (state.tooLarge) {
            reply.error = TransferRules::tooLargeText();
        } else {
            reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        }
    }
    for (curl_header* prev = nullptr; (prev = curl_easy_nextheader(h, CURLH_HEADER, -1, prev));) {
        reply.headers.append({QByteArray(prev->name), QByteArray(prev->value)});
    }
    return reply;
}

} // namespace CurlTransfer
