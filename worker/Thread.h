#pragma once

#include "RegistryHandler.h"

#include <QObject>
#include <QString>

#include <memory>

class CTimer;
class FormLink;
class ProgressLink;

// One worker object: holds one HTTP or SOAP request, runs it 50 ms later on the object's own
// thread and calls the Form back with the result and the Caption. Every member is called on
// the object's thread and returns at once; a further request replaces one not yet run.
class Thread : public QObject
{
    Q_OBJECT
public:
    enum RequestKinds
    {
        NoRequest = 0,
        PageText = 1,
        DownloadRequest = 2,
        FileAttributesRequest = 3,
        WebServiceCall = 4,
    };
    // How long a request waits before it runs.
    static constexpr int kDelayMs = 50;
    // The longest text a client may hand over: an address, a path, a SOAP name or argument
    // string, the routing tag. The ticker's are a few hundred characters at most; a larger one
    // would only have the worker build, send and hold a message of its size many times over.
    // A request with a longer text, or after a longer Caption, fails: no transfer, the failure
    // callback (with an empty tag after a refused Caption).
    static constexpr qsizetype kMaxTextLength = 64 * 1024;

    explicit Thread(RegistryHandler registry = RegistryHandler(), QObject* parent = nullptr);
    ~Thread() override;

    // Object creation, on the object's thread: reads the thread's Internet settings.
    void Initialize();

    void setCaption(const QString& Caption);
    // Null: nobody is called back.
    void setForm(std::shared_ptr<FormLink> Form) { m_form = std::move(Form); }

    void OpenURL(const QString& url);
    void InternetFileAttributes(const QString& url);
    void Download(const QString& url, const QString& target, std::shared_ptr<ProgressLink> progress, bool unzip);
    void WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                           const QString& arguments);
    void FileAttributes(const QString& url);

    // The client's release: a request not yet run is dropped, the Form and progress let go.
    void Release();

    int RequestKind() const { return m_requestKind; }

private:
    void arm(int kind);
    void tmThread_Timer();

    RegistryHandler m_registry;
    QString m_caption;
    bool m_captionRefused = false;
    std::shared_ptr<FormLink> m_form;
    int m_requestKind = NoRequest;
    // The stored request had a text over kMaxTextLength; its texts were not kept.
    bool m_refused = false;
    QString m_url;
    QString m_target;
    std::shared_ptr<ProgressLink> m_progress;
    bool m_unzip = false;
    QString m_namespace;
    QString m_method;
    QString m_arguments;
    std::shared_ptr<CTimer> m_tmThread;
};
