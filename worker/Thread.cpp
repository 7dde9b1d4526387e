/*
 * Implements the Thread object's request methods. Each method stores its arguments, blanking them
 * if any exceeds the length limit, and arms a fresh timer so that the transfer runs later, on a
 * tick in the object's own thread. The tick handler stops the timer, carries out the request kind
 * armed last, and calls back the form link with the result or with failure values. Only one
 * request is held at a time: a new request replaces the stored arguments and the timer before the
 * previous one has run.
 */
#include "Thread.h"

#include "CTimer.h"
#include "ClientLinks.h"
#include "mThread.h"

#include "HttpRequests.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace {

// Errors end a step silently; the pass goes on with the next.
template <typename Step>
void ignoringErrors(Step step)
{
    try {
        // Every exception is dropped, so a failing transfer still reaches its callback and a
        // failing callback ends only itself.
        step();
    } catch (...) {
    }
}

bool fits(std::initializer_list<QStringView> texts)
{
    // Length is counted in UTF-16 units.
    return std::all_of(texts.begin(), texts.end(),
                       [](QStringView text) { return text.size() <= Thread::kMaxTextLength; });
}

} // namespace

Thread::Thread(RegistryHandler registry, QObject* parent) : QObject(parent), m_registry(std::move(registry)) {}

Thread::~Thread()
{
    Release();
}

void Thread::Initialize()
{
    ReadThreadInternetSettings(m_registry);
}

void Thread::setCaption(const QString& Caption)
{
    // A refused caption is stored empty and blocks every request until a fitting caption is set.
    m_captionRefused = !fits({Caption});
    m_caption = m_captionRefused ? QString() : Caption;
}

void Thread::OpenURL(const QString& url)
{
    m_refused = !fits({url});
    m_url = m_refused ? QString() : url;
    arm(PageText);
}

void Thread::InternetFileAttributes(const QString& url)
{
    m_refused = !fits({url});
    m_url = m_refused ? QString() : url;
    arm(FileAttributesRequest);
}

void Thread::Download(const QString& url, const QString& target, std::shared_ptr<ProgressLink> progress, bool unzip)
{
    m_refused = !fits({url, target});
    m_url = m_refused ? QString() : url;
    m_target = m_refused ? QString() : target;
    // A refused download also drops its progress link, so nothing is reported to it.
    m_progress = m_refused ? nullptr : std::move(progress);
    m_unzip = unzip;
    arm(DownloadRequest);
}

void Thread::WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                               const QString& arguments)
{
    m_refused = !fits({url, namespace_, method, arguments});
    m_url = m_refused ? QString() : url;
    m_namespace = m_refused ? QString() : namespace_;
    m_method = m_refused ? QString() : method;
    m_arguments = m_refused ? QString() : arguments;
    arm(WebServiceCall);
}

void Thread::FileAttributes(const QString& url)
{
    InternetFileAttributes(url);
}

void Thread::Release()
{
    if (m_tmThread) {
        // The timer is disabled before the reset because the MTimer registry holds its own
        // reference, so dropping ours alone would leave it ticking.
        m_tmThread->Disable();
        m_tmThread.reset();
    }
    m_form.reset();
    m_progress.reset();
}

void Thread::arm(int kind)
{
    m_requestKind = kind;
    if (m_tmThread) {
        // The old timer is stopped so that the earlier request is replaced rather than also run.
        m_tmThread->Disable();
    }
    m_tmThread = std::make_shared<CTimer>();
    connect(m_tmThread.get(), &CTimer::Timer, this, &Thread::tmThread_Timer);
    m_tmThread->Interval = kDelayMs;
    // This starts the stopped timer, so the request runs after kDelayMs.
    m_tmThread->setEnabled(true);
}

void Thread::tmThread_Timer()
{
    // Kept through the pass: the timer may be replaced or released only after it.
    const std::shared_ptr<CTimer> timer = m_tmThread;
    if (timer) {
        // The timer is stopped first so that the request runs once, however long it takes.
        timer->Disable();
    }
    // This local copy keeps the link alive for the whole pass even if m_form is reset in the
    // meantime.
    const std::shared_ptr<FormLink> form = m_form;
    const InternetSettings& settings = ThreadInternetSettings();
    // A refused request transfers nothing and calls back with the failure values.
    const bool run = !m_refused && !m_captionRefused;
    switch (m_requestKind) {
    case PageText: {
        QString text;
        if (run) {
            ignoringErrors([&] { text = HttpGetText(m_url, settings); });
        }
        if (form) {
            ignoringErrors([&] { form->DoneURL(text, m_caption); });
        }
        break;
    }
    case DownloadRequest: {
        bool result = false;
        if (run) {
            ignoringErrors(
                [&] { result = mThread::DownloadFile(m_url, m_target, m_progress.get(), m_unzip, settings); });
        }
        if (form) {
            ignoringErrors([&] { form->DoneDownload(result, m_caption); });
        }
        break;
    }
    case FileAttributesRequest: {
        qint64 length = 0;
        QDateTime date;
        if (run) {
            ignoringErrors([&] { HeadFileAttributes(m_url, length, date, settings); });
        }
        // A size beyond 32 bits does not fit the callback.
        const qint32 size = length <= INT_MAX ? qint32(length) : 0;
        if (form) {
            ignoringErrors([&] { form->DoneFileAttributes(size, date, m_caption); });
        }
        break;
    }
    case WebServiceCall: {
        // The document lives until the end of the case, which covers the callback's use of its
        // pointer.
        std::optional<XmlDocument> document;
        if (run) {
            ignoringErrors([&] { document = InvokeWebService(m_url, m_namespace, m_method, m_arguments, settings); });
        }
        if (form) {
            ignoringErrors([&] { form->DoneWebService(document ? &*document : nullptr, m_caption); });
        }
        break;
    }
    default:
        break;
    }
}
