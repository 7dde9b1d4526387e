/*
 * Supplies the real request worker behind WebServiceWorker and the timed wait of a polling cycle.
 * RequestAndWait sets Busy, makes a worker (the test's or the real one), sends the call, then
 * waits in slices. Each slice is bounded by requestWaitMilliseconds. The wait ends when Busy is
 * cleared, the last second boundary passes or the program ends.
 */
#include "WebServiceWorker.h"

#include "EndProgram.h"
#include "FetchwellClient.h"
#include "WaitLoop.h"
#include "mMain.h"

#include <algorithm>
#include <limits>

namespace {

class FetchwellWorker : public WebServiceWorker
{
public:
    // The thread object lives exactly as long as this adapter.
    FetchwellWorker() : m_thread(FetchwellThread::create()) {}

    void setForm(QObject* Form) override { m_thread->setForm(Form); }
    void setCaption(const QString& Caption) override { m_thread->setCaption(Caption); }
    void WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                           const QString& arguments) override
    {
        m_thread->WebServiceConnect(url, namespace_, method, arguments);
    }
    void Download(const QString& url, const QString& target, QObject* progress, bool unzip) override
    {
        m_thread->Download(url, target, progress, unzip);
    }

private:
    std::unique_ptr<FetchwellThread> m_thread;
};

} // namespace

std::unique_ptr<WebServiceWorker> createFetchwellWorker()
{
    return std::make_unique<FetchwellWorker>();
}

int64_t requestWaitMilliseconds(const QDateTime& start, const QDateTime& now, int timeOut)
{
    // The start is kept to the second, so the first boundary may come at once.
    const int64_t startSecond = start.toMSecsSinceEpoch() - (start.toMSecsSinceEpoch() % 1000 + 1000) % 1000;
    // The start is floored to a whole second; the double modulo keeps the remainder non-negative
    // before the epoch. Example: start 12.345 s and timeOut 5 floor to 12.000 s, so the end is
    // 18.000 s. At 17.500 s, 500 ms are left; at 18.000 s or later, 0.
    const int64_t end = startSecond + (static_cast<int64_t>(timeOut) + 1) * 1000;
    return std::max<int64_t>(0, end - now.toMSecsSinceEpoch());
}

void RequestAndWait(const RequestServices& Services, QObject* Form, const QString& Caption, const QString& method,
                    const QString& arguments, BusyFlag& Busy, int TimeOut)
{
    const auto now = [&] { return Services.now ? Services.now() : QDateTime::currentDateTime(); };
    // Busy is set before the send, so a callback that clears it during the send is not
    // overwritten.
    Busy = true;
    std::unique_ptr<WebServiceWorker> worker =
        Services.createWorker ? Services.createWorker() : createFetchwellWorker();
    worker->setForm(Form);
    worker->setCaption(Caption);
    // The start is read after the worker is set up, so only the request itself is timed.
    const QDateTime start = now();
    worker->WebServiceConnect(DK_PATH + QStringLiteral("/Common.asmx"), DK_WS + QStringLiteral("/Common"), method,
                              arguments);
    while (Busy.get() && !EndProgram::isEnding()) {
        // Recomputed on every pass, because a wait returns early on any wake() and the time left
        // shrinks.
        const int64_t left = requestWaitMilliseconds(start, now(), TimeOut);
        if (left <= 0) {
            break;
        }
        // Clamped because the waits take int milliseconds.
        const int timeoutMs = static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max()));
        const auto done = [&Busy] { return !Busy.get(); };
        // A test's wait replaces the event loop; the loop above still checks Busy and the clock
        // after each return.
        if (Services.wait) {
            Services.wait(done, timeoutMs);
        } else {
            WaitLoop::waitUntil(done, timeoutMs);
        }
    }
}
