#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QThread;
class ThreadService;

// The worker's class object: makes each Thread object at a path of its own, on a thread of its
// own, for the connection that asks; releases the objects of a client that leaves the bus; and
// says when it has had no object for lingerMs.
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

    QDBusConnection m_bus;
    QDBusServiceWatcher m_clients;
    QHash<QString, Entry> m_objects;
    quint64 m_lastObject = 0;
    QTimer m_linger;
};
