#include "MTimer.h"

#include "CTimer.h"
#include "CTimers.h"

#include <QHash>
#include <QTimer>

namespace {

struct ThreadTimers
{
    QHash<qint32, QTimer*> running;
    qint32 lastId = 0;
    QHash<qint32, std::shared_ptr<CTimer>> timers;
    QHash<qint32, CTimers*> collections;
    qint16 lastCollection = 0;

    // Timers still running when their thread ends: the registry's references go first, while
    // the rest of this is still whole for their destructors.
    ~ThreadTimers()
    {
        auto left = std::move(timers);
        left.clear();
        qDeleteAll(running);
    }
};

ThreadTimers& threadTimers()
{
    thread_local ThreadTimers timers;
    return timers;
}

} // namespace

namespace MTimer {

qint32 SetTimer(qint32 interval)
{
    if (interval <= 0) {
        return 0;
    }
    ThreadTimers& data = threadTimers();
    const qint32 id = ++data.lastId;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [id] { TimerProc(id); });
    timer->start(interval);
    if (!timer->isActive()) {
        delete timer;
        return 0;
    }
    data.running.insert(id, timer);
    return id;
}

void KillTimer(qint32 idEvent)
{
    // The tick being handled may belong to this timer: delete it once the tick is over.
    if (QTimer* timer = threadTimers().running.take(idEvent)) {
        timer->stop();
        timer->deleteLater();
    }
}

bool TimerRuns(qint32 idEvent)
{
    const QTimer* timer = threadTimers().running.value(idEvent);
    return timer && timer->isActive();
}

void TimerProc(qint32 idEvent)
{
    const std::shared_ptr<CTimer> timer = FindTimer(idEvent);
    if (!timer) {
        KillTimer(idEvent);
        return;
    }
    try {
        if (timer->ParentKey <= 0) {
            timer->RaiseTimer_Event();
            return;
        }
        CTimers* collection = FindTimerCollection(timer->ParentKey);
        if (!collection) {
            KillTimer(idEvent);
            return;
        }
        collection->RaiseTimerEvent(qint16(timer->TimerIndex));
    } catch (...) {
        // A failing handler must not take the thread down.
    }
}

void AddTimer(qint32 idEvent, std::shared_ptr<CTimer> timer)
{
    threadTimers().timers.insert(idEvent, std::move(timer));
}

std::shared_ptr<CTimer> FindTimer(qint32 idEvent)
{
    return threadTimers().timers.value(idEvent);
}

void RemoveTimer(qint32 idEvent)
{
    // Moved out first: dropping the last reference runs the timer's destructor, which looks here.
    const std::shared_ptr<CTimer> keep = threadTimers().timers.take(idEvent);
}

qint16 RegisterTimerCollection(CTimers* collection)
{
    ThreadTimers& data = threadTimers();
    const qint16 key = ++data.lastCollection;
    data.collections.insert(key, collection);
    return key;
}

void UnregisterTimerCollection(qint16 key)
{
    threadTimers().collections.remove(key);
}

CTimers* FindTimerCollection(qint32 key)
{
    return threadTimers().collections.value(key);
}

} // namespace MTimer
