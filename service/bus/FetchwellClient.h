#pragma once

#include <QString>

#include <memory>

class QObject;

// A window's handle to one object of the request worker "Fetchwell.Thread", which runs in the
// fetchwell program and is reached over the session bus. One handle serves one request.
//
// Use on the UI thread only:
//   auto worker = FetchwellThread::create();
//   worker->setForm(this);
//   worker->setCaption("Board");
//   worker->WebServiceConnect(DK_PATH + "/Common.asmx", DK_WS + "/Common", "getBoard", "pCriteria~" + criteria);
//   ... wait, pumping, until the callback has cleared the busy flag ...
//   worker->Release();   // or let the handle go
//
// Every member returns at once; none waits for the worker. The worker runs the last request
// 50 ms later on its own thread and calls the Form back by member name, on the UI thread, from
// the event loop (so during a pump of the window's wait loop). The window provides, as
// Q_INVOKABLE members, the callbacks of the requests it makes; a missing one is ignored:
//
//   Q_INVOKABLE void DoneURL(QString& Text, QString& Caption);                        // OpenURL
//   Q_INVOKABLE void DoneDownload(bool& Result, QString& Caption);                    // Download
//   Q_INVOKABLE void DoneFileAttributes(qint32& Size, QDateTime& Date, QString& Caption);
//                                                  // InternetFileAttributes, FileAttributes
//   Q_INVOKABLE void DoneWebService(const XmlDocument* Document, QString& Caption);   // WebServiceConnect
//
// (The window's header includes XmlDocument.h and QDateTime: moc needs the complete types.)
// Caption is the routing tag (last argument, "" when never set). Document is nullptr for "no
// document"; it lives only during the call (copy what you need, keep no pointer into it); a
// SOAP fault arrives as a document whose root element is "Error". Date is local time with the
// seconds dropped; the zero date is a null QDateTime. What a callback writes into its
// reference arguments is not sent back.
//
// Failure values: "" text, false, size 0 with the zero date, no document. They are also what
// the window receives when the worker cannot be started or disappears while a request is
// outstanding, so a wait on a callback never hangs.
//
// Releasing the handle (Release() or its destruction) within 50 ms of the request drops the
// request: nothing is fetched and no callback comes. A request that is already running still
// calls back after the release, as long as the Form exists.
class FetchwellThread
{
public:
    // Creates the worker object through the class registry ("Fetchwell.Thread"), starting the
    // worker program when it is not running. Never null; when the worker cannot be reached,
    // the handle's request ends in the failure callback.
    static std::unique_ptr<FetchwellThread> create();

    ~FetchwellThread();
    FetchwellThread(const FetchwellThread&) = delete;
    FetchwellThread& operator=(const FetchwellThread&) = delete;

    // The routing tag handed back as the last argument of every callback.
    void setCaption(const QString& Caption);
    // The window that receives the callbacks; without one the request runs and calls nobody.
    void setForm(QObject* Form);

    // Page text; callback DoneURL.
    void OpenURL(const QString& url);
    // Size and last-modified time by a HEAD request; callback DoneFileAttributes.
    void InternetFileAttributes(const QString& url);
    // Downloads url to target under the download contract (unzip: unpack the resource package
    // and leave its stamp file). progress, when given, is any QObject with int properties "Min",
    // "Max" and "Value" (the progress window's bar); the worker sets them as bytes arrive, and
    // when it is destroyed mid-download the download ends with False. Callback DoneDownload.
    void Download(const QString& url, const QString& target, QObject* progress, bool unzip);
    // A SOAP call; arguments is the argument string ("name~value" items joined by "|").
    // Callback DoneWebService.
    void WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                           const QString& arguments);
    // The same request as InternetFileAttributes.
    void FileAttributes(const QString& url);

    // Drops the client's reference; afterwards every member of this handle does nothing.
    void Release();

    struct Impl;

private:
    explicit FetchwellThread(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};
