#pragma once

#include "CallByName.h"
#include "ClientLinks.h"
#include "Thread.h"
#include "XmlDocument.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QVariantList>

#include <functional>
#include <mutex>
#include <vector>

// A window as the worker's clients have it: the four callbacks as invokable members, each
// call recorded with the document's text in place of the document.
class TestWindow : public QObject
{
    Q_OBJECT
public:
    struct Call
    {
        QString member;
        QVariantList args;
    };
    std::vector<Call> calls;

    Q_INVOKABLE void DoneURL(QString& Text, QString& Caption) { calls.push_back({"DoneURL", {Text, Caption}}); }
    Q_INVOKABLE void DoneDownload(bool& Result, QString& Caption)
    {
        calls.push_back({"DoneDownload", {Result, Caption}});
    }
    Q_INVOKABLE void DoneFileAttributes(qint32& Size, QDateTime& Date, QString& Caption)
    {
        calls.push_back({"DoneFileAttributes", {Size, Date, Caption}});
    }
    Q_INVOKABLE void DoneWebService(const XmlDocument* Document, QString& Caption)
    {
        calls.push_back({"DoneWebService", {Document ? QVariant(Document->xml()) : QVariant(), Caption}});
    }
};

// The in-process transport: calls a window's members by name on the window's thread and waits
// for them, as the bus does for a window in another process.
class WindowLink : public FormLink
{
public:
    explicit WindowLink(QObject* window) : m_window(window) {}

    void DoneURL(const QString& Text, const QString& Caption) override { call("DoneURL", {Text, Caption}); }
    void DoneDownload(bool Result, const QString& Caption) override { call("DoneDownload", {Result, Caption}); }
    void DoneFileAttributes(qint32 Size, const QDateTime& Date, const QString& Caption) override
    {
        call("DoneFileAttributes", {Size, Date, Caption});
    }
    void DoneWebService(const XmlDocument* Document, const QString& Caption) override
    {
        call("DoneWebService", {QVariant::fromValue(Document), Caption});
    }

private:
    void call(const char* member, QVariantList args)
    {
        QObject* window = m_window;
        if (window) {
            QMetaObject::invokeMethod(
                window, [&] { CallByName::call(window, member, args); }, Qt::BlockingQueuedConnection);
        }
    }
    QPointer<QObject> m_window;
};

// A progress display that records what it is given and can refuse from the n-th set on.
class RecordingProgress : public ProgressLink
{
public:
    bool setValue(const QString& member, qint32 value) override
    {
        std::lock_guard lock(m_mutex);
        if (failFrom >= 0 && int(sets.size()) >= failFrom) {
            return false;
        }
        sets.push_back({member, value});
        if (member == "Value") {
            m_value = value;
        }
        return true;
    }
    std::optional<qint32> value(const QString&) override
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    std::vector<std::pair<QString, qint32>> recorded()
    {
        std::lock_guard lock(m_mutex);
        return sets;
    }

    int failFrom = -1;

private:
    std::mutex m_mutex;
    std::vector<std::pair<QString, qint32>> sets;
    qint32 m_value = 0;
};

// One worker object on a thread of its own, driven from the test's thread.
class WorkerObject
{
public:
    explicit WorkerObject(const QString& registryFile)
    {
        m_object = new Thread(RegistryHandler(registryFile));
        m_object->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_object, &QObject::deleteLater);
        m_thread.start();
        run([](Thread& t) { t.Initialize(); });
    }
    ~WorkerObject()
    {
        run([](Thread& t) { t.Release(); });
        m_thread.quit();
        m_thread.wait();
    }

    // Queued to the object's thread, in order, as the bus delivers a client's calls.
    void run(std::function<void(Thread&)> member)
    {
        Thread* object = m_object;
        QMetaObject::invokeMethod(
            object, [object, member] { member(*object); }, Qt::QueuedConnection);
    }

private:
    QThread m_thread;
    Thread* m_object;
};

inline bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    return QTest::qWaitFor(done, ms);
}
