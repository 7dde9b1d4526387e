#pragma once

#include <QString>

#include <memory>

class QObject;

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
};

// A new object of "Fetchwell.Thread" behind the interface.
std::unique_ptr<WebServiceWorker> createFetchwellWorker();
