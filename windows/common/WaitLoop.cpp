/*
 * Runs each wait as a nested QEventLoop kept in a shared list. waitUntil adds its loop and runs it
 * until done(), its timer or program end stops it, then removes the loop. wake() quits every
 * listed loop so each outer while tests its condition again. BusyFlag calls wake() on each real
 * change.
 */
#include "WaitLoop.h"

#include "EndProgram.h"

#include <QEventLoop>
#include <QList>
#include <QTimer>

namespace WaitLoop {
namespace {
QList<QEventLoop*>& running()
{
    // Holds pointers to loops on the stack of waitUntil; each is removed before its frame returns.
    static QList<QEventLoop*> loops;
    return loops;
}
} // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Already true: returns without running any events.
    if (done()) {
        return true;
    }
    QEventLoop loop;
    bool timedOut = false;
    QTimer timer;
    // With a negative time-out no timer exists, so only done() or program end stops the wait.
    if (timeoutMs >= 0) {
        timer.setSingleShot(true);
        // The flag is needed because exec() also returns on every wake(); it tells a time-out from
        // a wake.
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        timer.start(timeoutMs);
    }
    running().append(&loop);
    // A wake returns from exec() even while the condition is still false, so the condition is
    // tested again and the loop re-entered.
    while (!done() && !timedOut && !EndProgram::isEnding()) {
        loop.exec();
    }
    running().removeOne(&loop);
    // The condition is tested again here, so one that became true just as the timer fired still
    // counts as done.
    return done();
}

void wake()
{
    // An outer loop told to quit returns once the inner ones have returned; each then checks again.
    for (QEventLoop* loop : running()) {
        loop->quit();
    }
}

int depth()
{
    return static_cast<int>(running().size());
}

} // namespace WaitLoop

void BusyFlag::set(bool value)
{
    const bool changed = m_value != value;
    m_value = value;
    // Setting the value it already has wakes nobody.
    if (changed) {
        WaitLoop::wake();
    }
}
