#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A real HTTP server on a free loopback port, run on its own threads for one test. Handlers
// are registered per exact path; every request is logged; unknown paths answer 404. Requests
// through a proxy arrive with the absolute address as their path.
class TestHttpServer
{
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    struct Request
    {
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;

        std::string header(const std::string& name) const;
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString& path = {}) const;

    // GET handlers also answer HEAD (without the body).
    void onGet(const std::string& path, Handler handler);
    void onPost(const std::string& path, Handler handler);
    // Serves body at path for GET and HEAD, with a Last-Modified header when the time is valid.
    void serveFile(const std::string& path, const QByteArray& body, const QDateTime& lastModified = {},
                   const std::string& contentType = "application/octet-stream");

    std::vector<Request> requests() const;
    int count(const std::string& method, const std::string& path) const;
    void clearRequests();

    // A handler that accepts the request and answers nothing until the server stops.
    Handler hang();
    // A handler that sends a body of `bytes` bytes `piece` at a time, each after `interval`, so
    // that data keeps moving; it ends early when the server stops.
    Handler trickle(int bytes, std::chrono::milliseconds interval, int piece = 1);
    // A handler whose transfer announces 100000 bytes and breaks off after 50000; its HEAD answer
    // gives no length.
    static Handler cutOff();

    // The HTTP date form of a time, as Last-Modified carries it.
    static std::string httpDate(const QDateTime& time);

private:
    void dispatch(const httplib::Request& request, httplib::Response& response);

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> m_handlers;
    std::vector<Request> m_requests;
};
