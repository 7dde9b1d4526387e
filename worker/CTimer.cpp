/*
 * Runs a CTimer's windowless timer through MTimer. Starting allocates a thread timer ID and
 * registers the CTimer under it, stopping kills the timer and unregisters it, and m_enabled
 * mirrors whether that registration exists.
 */
#include "CTimer.h"

#include "MTimer.h"

CTimer::~CTimer()
{
    // Only reached when no registry holds it; a timer of its own may still tick.
    if (m_timerId != 0) {
        MTimer::KillTimer(m_timerId);
    }
}

void CTimer::setEnabled(bool activateIt)
{
    if (activateIt) {
        if (m_enabled) {
            Reset();
        } else {
            Enable();
        }
    } else if (m_enabled) {
        Disable();
    }
}

void CTimer::EnableTimer(qint32 mInterval)
{
    Interval = mInterval;
    Enable();
}

void CTimer::Enable()
{
    if (m_enabled) {
        DestroyTimer();
    }
    CreateTimer();
}

void CTimer::Disable()
{
    DestroyTimer();
}

void CTimer::Reset()
{
    DestroyTimer();
    CreateTimer();
}

bool CTimer::CreateTimer()
{
    if (Interval <= 0) {
        return false;
    }
    m_timerId = MTimer::SetTimer(Interval);
    if (m_timerId == 0) {
        m_enabled = false;
        return false;
    }
    // shared_from_this needs an owning std::shared_ptr to exist already, and the registry's
    // reference keeps a running timer alive.
    MTimer::AddTimer(m_timerId, shared_from_this());
    m_enabled = true;
    return true;
}

bool CTimer::DestroyTimer()
{
    if (m_timerId == 0 || !MTimer::FindTimer(m_timerId)) {
        return false;
    }
    // The ID is cleared before the kill, so a destructor that runs when RemoveTimer drops the last
    // reference finds nothing to kill again.
    const qint32 id = std::exchange(m_timerId, 0);
    m_enabled = false;
    MTimer::KillTimer(id);
    MTimer::RemoveTimer(id);
    return true;
}
