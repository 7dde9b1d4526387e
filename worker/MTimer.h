#pragma once

#include <QtGlobal>

#include <memory>

class CTimer;
class CTimers;

// The thread timers behind CTimer and CTimers, and the per-thread registries that lead a timer's
// tick back to its object. Everything here belongs to the calling thread: a timer ticks only on
// the thread that started it, while that thread runs its event loop.
namespace MTimer {

// Starts a repeating timer of the calling thread that calls TimerProc with its ID; 0 when it
// cannot start.
qint32 SetTimer(qint32 interval);
void KillTimer(qint32 idEvent);
// Whether a timer of the calling thread with that ID still runs.
bool TimerRuns(qint32 idEvent);
// A tick: raises the registered timer's event, or its collection's; kills a timer that is no
// longer registered.
void TimerProc(qint32 idEvent);

// The timer registry holds a reference to each running CTimer, under its timer ID.
void AddTimer(qint32 idEvent, std::shared_ptr<CTimer> timer);
std::shared_ptr<CTimer> FindTimer(qint32 idEvent);
void RemoveTimer(qint32 idEvent);

// The collection registry: numbers handed out from a 16-bit counter.
qint16 RegisterTimerCollection(CTimers* collection);
void UnregisterTimerCollection(qint16 key);
CTimers* FindTimerCollection(qint32 key);

} // namespace MTimer
