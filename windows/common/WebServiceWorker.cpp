#include "WebServiceWorker.h"

#include "FetchwellClient.h"

#include <algorithm>

namespace {

class FetchwellWorker : public WebServiceWorker
{
public:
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
    const int64_t end = startSecond + (static_cast<int64_t>(timeOut) + 1) * 1000;
    return std::max<int64_t>(0, end - now.toMSecsSinceEpoch());
}
