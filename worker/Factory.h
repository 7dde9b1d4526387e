#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <vector>

class QThread;
class ThreadService;

// The worker's class object: makes each Thread object at a path of its own, on a thread of its
// own, for the connection that asks; releases the objects of a client that leaves the bus; and
// says when it has had no object for lingerMs. A released object's thread waits, idle, for the
// next object (a few at most, ended after a while unused), so a request starts no thread.
class Factory : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    Factory(const QDBusConnection& bus, int lingerMs);
    ~Factory() override;

    int objectCount() const { return int(m_objects.size()); }

public slots:
    QDBusObjectPath CreateThread();

signals:
    void idle();

private:
    struct Entry
    {
        QString owner;
        QPointer<ThreadService> service;
        QThread* thread = nullptr;
    };
    void objectGone(const QString& path);
    void clientGone(const QString& client);
    // An idle thread, the one idle the shortest time, or a new one.
    QThread* takeThread();
    void keepThread(QThread* thread);
    void endIdleThreads(bool all);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_clients;
    QSet<QString> m_watched;
    QHash<QString, Entry> m_objects;
    quint64 m_lastObject = 0;
    QTimer m_linger;
    struct IdleThread
    {
        QThread* thread = nullptr;
        // Idle through a whole trim period: ended at the next.
        bool stale = false;
    };
    std::vector<IdleThread> m_idleThreads;
    QTimer m_trim;
};
