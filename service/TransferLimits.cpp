/*
 * One process-wide set of limits, guarded by a mutex; readers get a copy taken under the lock,
 * never a reference.
 */
#include "TransferLimits.h"

#include <mutex>

namespace {

std::mutex& limitsMutex()
{
    static std::mutex mutex;
    return mutex;
}

TransferLimits& current()
{
    static TransferLimits limits;
    return limits;
}

} // namespace

TransferLimits transferLimits()
{
    const std::lock_guard lock(limitsMutex());
    return current();
}

void setTransferLimits(const TransferLimits& limits)
{
    const std::lock_guard lock(limitsMutex());
    current() = limits;
}

// Nested scopes unwind in reverse order, each restoring what it found.
ScopedTransferLimits::ScopedTransferLimits(const TransferLimits& limits) : m_previous(transferLimits())
{
    setTransferLimits(limits);
}

ScopedTransferLimits::~ScopedTransferLimits()
{
    setTransferLimits(m_previous);
}
