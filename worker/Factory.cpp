/*
 * Serves CreateThread. Each call creates a ThreadService at a path numbered from a counter, on a
 * thread taken from an idle pool or started anew, and records the path with the caller's bus name.
 * When an object is released, its path is unregistered, the service is deleted on its thread, and
 * the thread goes back to the pool. A service watcher, backed by a one-time name check, queues
 * releases for every object of a client that leaves the bus. The linger timer runs only while
 * there are no objects, and the trim timer ends pool threads that go unused across two of its
 * ticks.
 */
#include "Factory.h"

#include "FetchwellIdentity.h"
#include "ThreadService.h"

#include "FetchwellThreadAdaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QThread>

namespace {

// Idle threads kept for the next objects, and how often those unused since the last look end.
constexpr size_t kMaxIdleThreads = 16;
constexpr int kIdleTrimMs = 30000;

} // namespace

Factory::Factory(const QDBusConnection& bus, int lingerMs) : m_bus(bus)
{
    m_clients.setConnection(m_bus);
    m_clients.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_clients, &QDBusServiceWatcher::serviceUnregistered, this, &Factory::clientGone);
    m_linger.setSingleShot(true);
    m_linger.setInterval(lingerMs);
    // The timer is single-shot, and idle is emitted only if no object exists when it fires.
    connect(&m_linger, &QTimer::timeout, this, [this] {
        if (m_objects.isEmpty()) {
            emit idle();
        }
    });
    m_linger.start();
    m_trim.setInterval(kIdleTrimMs);
    connect(&m_trim, &QTimer::timeout, this, [this] { endIdleThreads(false); });
}

Factory::~Factory()
{
    // Each object's release is queued before its thread is told to quit, and wait joins that
    // thread before the factory goes.
    for (const Entry& entry : std::as_const(m_objects)) {
        if (entry.service) {
            QMetaObject::invokeMethod(entry.service, &ThreadService::releaseObject, Qt::QueuedConnection);
        }
        entry.thread->quit();
        entry.thread->wait();
    }
    endIdleThreads(true);
}

QThread* Factory::takeThread()
{
    if (!m_idleThreads.empty()) {
        // The most recently parked thread is reused, which leaves the older ones to go stale and
        // be ended by the trim timer.
        QThread* thread = m_idleThreads.back().thread;
        m_idleThreads.pop_back();
        return thread;
    }
    auto* thread = new QThread;
    // A thread deletes itself once it has finished, so quitting it is enough to free it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

void Factory::keepThread(QThread* thread)
{
    if (m_idleThreads.size() >= kMaxIdleThreads) {
        // Once the pool holds 16 threads, a returned thread is simply quit, and its finished
        // connection deletes it.
        thread->quit();
        return;
    }
    m_idleThreads.push_back({thread, false});
    if (!m_trim.isActive()) {
        m_trim.start();
    }
}

void Factory::endIdleThreads(bool all)
{
    std::vector<IdleThread> kept;
    for (IdleThread& idle : m_idleThreads) {
        // Two passes: a thread found idle at one tick is marked stale, and it is ended at the next
        // tick unless it was taken in between. With all set, each thread is joined and deleted at
        // once, as the destructor needs.
        if (all || idle.stale) {
            idle.thread->quit();
            if (all) {
                idle.thread->wait();
                delete idle.thread;
            }
        } else {
            idle.stale = true;
            kept.push_back(idle);
        }
    }
    m_idleThreads = std::move(kept);
    if (m_idleThreads.empty()) {
        m_trim.stop();
    }
}

QDBusObjectPath Factory::CreateThread()
{
    m_linger.stop();
    // The caller's unique bus name becomes the owner. A call that does not come over the bus
    // leaves the owner empty, and such an owner is never watched.
    const QString owner = calledFromDBus() ? message().service() : QString();
    const QString path = Fetchwell::kFactoryPath + QStringLiteral("/Thread/") + QString::number(++m_lastObject);

    auto* service = new ThreadService(m_bus, owner, RegistryHandler());
    new FetchwellThreadAdaptor(service);
    QThread* thread = takeThread();
    service->moveToThread(thread);
    connect(thread, &QThread::finished, service, &QObject::deleteLater);
    connect(service, &ThreadService::released, this, [this, path] { objectGone(path); });
    // Queued before any call of the client can reach the object.
    QMetaObject::invokeMethod(service, &ThreadService::initialize, Qt::QueuedConnection);
    m_bus.registerObject(path, service, QDBusConnection::ExportAdaptors);

    m_objects.insert(path, {owner, service, thread});
    // A client is watched from its first object until it leaves the bus, not once per object.
    if (!owner.isEmpty() && !m_watched.contains(owner)) {
        m_watched.insert(owner);
        m_clients.addWatchedService(owner);
        // A client that left before the watch was in place is never reported: ask after it.
        auto* check =
            new QDBusPendingCallWatcher(m_bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), owner), this);
        connect(check, &QDBusPendingCallWatcher::finished, this, [this, check, owner] {
            check->deleteLater();
            const QDBusPendingReply<bool> reply = *check;
            // Only a valid false reply triggers a release, and a failed check leaves the client to
            // the watcher.
            if (reply.isValid() && !reply.value()) {
                clientGone(owner);
            }
        });
    }
    return QDBusObjectPath(path);
}

void Factory::objectGone(const QString& path)
{
    const auto it = m_objects.constFind(path);
    if (it == m_objects.cend()) {
        return;
    }
    const Entry entry = *it;
    m_objects.erase(it);
    m_bus.unregisterObject(path);
    // Deleted on its thread, before anything queued there for the thread's next object.
    if (entry.service) {
        entry.service->deleteLater();
    }
    // The thread is recycled rather than ended, and linger restarts only when this was the last
    // object.
    keepThread(entry.thread);
    if (m_objects.isEmpty()) {
        m_linger.start();
    }
}

void Factory::clientGone(const QString& client)
{
    // The watch is dropped once per client, and the QPointer check skips services that have
    // already been deleted.
    if (m_watched.remove(client)) {
        m_clients.removeWatchedService(client);
    }
    for (const Entry& entry : std::as_const(m_objects)) {
        if (entry.owner == client && entry.service) {
            // After any request still running on the object's thread.
            QMetaObject::invokeMethod(entry.service, &ThreadService::releaseObject, Qt::QueuedConnection);
        }
    }
}
