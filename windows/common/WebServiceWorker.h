#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class BusyFlag;

// One SOAP request of the request worker, as a window's polling cycle makes it: set the Form that
// receives DoneWebService and the routing tag, send, and let the handle go when the wait ends. Tests
// put a fake in its place.
class WebServiceWorker
{
public:
    virtual ~WebServiceWorker() = default;
    virtual void setForm(QObject* Form) = 0;
    virtual void setCaption(const QString& Caption) = 0;
    virtual void WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                                   const QString& arguments) = 0;
    // Fetches url to target (unzip: unpack the package), moving progress's "Min", "Max" and "Value";
    // callback DoneDownload. A fake without downloads never calls back.
    virtual void Download(const QString& url, const QString& target, QObject* progress, bool unzip)
    {
        Q_UNUSED(url);
        Q_UNUSED(target);
        Q_UNUSED(progress);
        Q_UNUSED(unzip);
    }
};

// A new object of "Fetchwell.Thread" behind the interface.
std::unique_ptr<WebServiceWorker> createFetchwellWorker();

// How long, in milliseconds from now, a request sent at start may still be waited for: the wait lasts
// while at most timeOut second boundaries have passed since then. 0 when the wait is over.
int64_t requestWaitMilliseconds(const QDateTime& start, const QDateTime& now, int timeOut);

// What a polling cycle's request needs; an empty member takes the real one: "Fetchwell.Thread",
// the system clock, the window's wait loop.
struct RequestServices
{
    std::function<std::unique_ptr<WebServiceWorker>()> createWorker;
    // The clock the time-out is measured on.
    std::function<QDateTime()> now;
    // Runs events until done() holds or timeoutMs passes.
    std::function<void(const std::function<bool()>& done, int timeoutMs)> wait;
};

// Sets Busy, sends method of the service (DK_PATH "/Common.asmx") through a new worker that calls
// Form back with Caption, and waits while Busy is set and at most TimeOut second boundaries have
// passed since the request: with 5, the wait ends as the sixth boundary passes. The worker is let
// go after the wait; a request still running calls back later all the same.
void RequestAndWait(const RequestServices& Services, QObject* Form, const QString& Caption, const QString& method,
                    const QString& arguments, BusyFlag& Busy, int TimeOut);
