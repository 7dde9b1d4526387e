/*
 * Holds numbered CTimer objects under one collection key in the calling thread's MTimer registry.
 * Each tick of a member timer is raised as this collection's Timer event, carrying that timer's
 * number.
 */
#include "CTimers.h"

#include "CTimer.h"
#include "MTimer.h"

CTimers::CTimers() : m_key(MTimer::RegisterTimerCollection(this)) {}

CTimers::~CTimers()
{
    // Timers still running tick on, find no collection and are killed.
    MTimer::UnregisterTimerCollection(m_key);
}

qint16 CTimers::Add()
{
    // Numbers start at 1 and equal the vector position plus one, which Item relies on.
    ++m_count;
    auto timer = std::make_shared<CTimer>();
    timer->TimerIndex = m_count;
    timer->ParentKey = m_key;
    m_timers.push_back(std::move(timer));
    return m_count;
}

void CTimers::BulkLoad(qint16& num)
{
    if (num > 199 || num < 1) {
        throw AutomationError(kErrorNumber, QStringLiteral("CTimers.BulkLoad"),
                              QStringLiteral("No more than 200 times allowed per class"));
    }
    for (qint16 i = 0; i <= num; ++i) {
        Add();
    }
}

std::shared_ptr<CTimer> CTimers::Item(qint16 Index) const
{
    if (Index > m_count) {
        throw AutomationError(kErrorNumber, QStringLiteral("CTimers.Item"), QStringLiteral("Index does not Exist"));
    }
    // An index below 1 is reported with number 9 and the subscript message, not with the interface
    // error base.
    if (Index < 1) {
        throw AutomationError(9, QStringLiteral("CTimers.Item"), QStringLiteral("Subscript out of range"));
    }
    return m_timers.at(size_t(Index - 1));
}
