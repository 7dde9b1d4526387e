#pragma once

#include <QString>

// A progress display driven by member name ("Min", "Max", "Value"): a progress bar's adapter,
// a test double, or the worker's proxy of a progress bar in another process.
class ProgressTarget
{
public:
    virtual ~ProgressTarget() = default;
    // Sets the named member; a member the target does not have is ignored.
    virtual void setMember(const QString& member, float value) = 0;
};
