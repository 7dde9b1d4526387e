#pragma once

#include "PageSite.h"
#include "ResourceStore.h"
#include "SoapService.h"
#include "Sportsbook.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

struct DemoOptions
{
    QString address = QStringLiteral("127.0.0.1");
    int port = 8080;       // 0 takes any free port
    QString resources;     // see ResourceStore
    QString versionFolder; // see ResourceStore
    QString packageCache;  // see ResourceStore; empty: none
    quint32 seed = 1;
    // Receives one line per request: verb, path and, for the service, the SOAP method.
    std::function<void(const QString&)> log;
};

// What the service does with one method, for tests of the ticker's failure paths.
struct MethodBehaviour
{
    int delayMs = 0;
    bool fault = false; // answer with a SOAP Fault
    bool drop = false;  // close the connection before the answer is complete
};

// The demo sportsbook: the parameter page, the SOAP service with its WSDL, the resource
// packages and the web pages, on one HTTP server run on its own threads.
class DemoServer
{
public:
    using Clock = std::function<QDateTime()>;

    // The namespace base the parameter page names as DK_WS.
    static QString serviceNamespaceBase() { return QStringLiteral("http://ws.oddmark.example"); }

    explicit DemoServer(DemoOptions options, Clock clock = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Reads the folders, binds the address and starts serving; false with the reason otherwise.
    bool start(QString* error = nullptr);
    void stop();

    int port() const { return m_port; }
    // "http://<address>:<port>", what desktop.ini lists.
    QString baseUrl() const;

    void setBehaviour(const QString& method, const MethodBehaviour& behaviour);
    QStringList requestLog() const;
    Sportsbook& sportsbook() { return m_book; }

    // The server-parameter page.
    static QByteArray parameterPage();

private:
    void logRequest(const QString& verb, const QString& path, const QString& detail);
    MethodBehaviour behaviour(const QString& method) const;

    DemoOptions m_options;
    Clock m_clock;
    Sportsbook m_book;
    SoapService m_service;
    PageSite m_pages;
    ResourceStore m_resources;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    QMap<QString, MethodBehaviour> m_behaviours;
    QStringList m_log;
};
