#pragma once

#include <QVariant>
#include <QVariantList>

class QObject;

// Late-bound calls: a member of a QObject (slot or Q_INVOKABLE) picked by its name and its number
// of arguments, as a host is called back by the objects it created.
namespace CallByName {

enum class Outcome
{
    Called,
    NoMember, // no object, or no member of that name taking that many arguments
    Failed,   // an argument did not convert, or the member threw
};

// Calls `member` on `target` directly (on the calling thread). Each argument is converted to the
// parameter's type; parameters declared as non-const references ("QVariant&", "bool&" ...) are
// passed by reference, and their values after the call are written back into `args`.
// The member's result, if any, goes to `result`.
Outcome call(QObject* target, const char* member, QVariantList& args, QVariant* result = nullptr);

// True when `target` has a member of that name taking `argumentCount` arguments.
bool hasMember(const QObject* target, const char* member, int argumentCount);

} // namespace CallByName
