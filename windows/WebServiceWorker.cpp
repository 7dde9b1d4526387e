/*
 * Puts a "Fetchwell.Thread" object behind the WebServiceWorker interface, so windows and tests can
 * swap in a fake.
 */
#include "WebServiceWorker.h"

#include "FetchwellClient.h"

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

private:
    // Owned by the worker, which passes every call to it unchanged and destroys it with itself.
    std::unique_ptr<FetchwellThread> m_thread;
};

} // namespace

std::unique_ptr<WebServiceWorker> createFetchwellWorker()
{
    return std::make_unique<FetchwellWorker>();
}
