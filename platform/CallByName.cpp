/*
 * Calls a slot or invokable member of a QObject chosen at run time by its name and argument count,
 * as CallByName.h declares. findMember picks the member from the object's meta-object. call then
 * turns each argument into a variant of the parameter's type and builds the pointer array that
 * qt_metacall expects, with the return slot first. After the call it copies non-const reference
 * parameters back into the caller's list.
 */
#include "CallByName.h"

#include <QMetaMethod>
#include <QObject>

#include <vector>

namespace CallByName {
namespace {

// Null target or member gives an invalid QMetaMethod, which callers read as NoMember; signals and
// constructors are skipped.
QMetaMethod findMember(const QObject* target, const char* member, int argumentCount)
{
    if (!target || !member)
        return {};
    const QByteArray name(member);
    const QMetaObject* meta = target->metaObject();
    // Last match wins, so a subclass's member hides its base's.
    QMetaMethod found;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method)
            continue;
        if (method.name() == name && method.parameterCount() == argumentCount)
            found = method;
    }
    return found;
}

// Only the type's text decides: "bool&" and "QVariant&" count, "const QString&" does not.
bool isByReference(const QMetaMethod& method, int index)
{
    const QByteArray type = method.parameterTypeName(index);
    return type.endsWith('&') && !type.startsWith("const ");
}

// The meta-object system registers no type for a reference parameter; its referred type serves.
QMetaType parameterType(const QMetaMethod& method, int index)
{
    const QMetaType type = method.parameterMetaType(index);
    if (type.isValid() || !isByReference(method, index))
        return type;
    // For example "bool&" loses its last character and is looked up as "bool"; an unknown name
    // stays invalid and call returns Failed.
    return QMetaType::fromName(method.parameterTypeName(index).chopped(1));
}

} // namespace

bool hasMember(const QObject* target, const char* member, int argumentCount)
{
    return findMember(target, member, argumentCount).isValid();
}

Outcome call(QObject* target, const char* member, QVariantList& args, QVariant* result)
{
    const QMetaMethod method = findMember(target, member, int(args.size()));
    if (!method.isValid())
        return Outcome::NoMember;

    // Each argument is held in a variant of the parameter's own type; the member gets a pointer to
    // it, so a reference parameter writes straight into that variant.
    std::vector<QVariant> values;
    values.reserve(args.size());
    for (int i = 0; i < args.size(); ++i) {
        const QMetaType type = parameterType(method, i);
        if (!type.isValid())
            return Outcome::Failed;
        QVariant value = args.at(i);
        // A QVariant parameter takes the argument unchanged; an invalid argument for any other
        // type becomes that type's default value, e.g. 0 for int.
        if (type.id() != QMetaType::QVariant && value.metaType() != type) {
            if (!value.isValid())
                value = QVariant(type);
            else if (!value.convert(type))
                return Outcome::Failed;
        }
        values.push_back(value);
    }

    QVariant returned;
    // Slot 0 is where the member writes its return value; it stays null for a void member, and the
    // member's own arguments start at slot 1.
    std::vector<void*> argv(values.size() + 1, nullptr);
    const QMetaType returnType = method.returnMetaType();
    if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        returned = QVariant(returnType);
        argv[0] = returned.data();
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const QMetaType type = parameterType(method, int(i));
        // A QVariant parameter needs a pointer to the variant itself, not to the value it holds.
        argv[i + 1] = type.id() == QMetaType::QVariant ? static_cast<void*>(&values[i]) : values[i].data();
    }

    try {
        // qt_metacall returns a negative number once a class in the chain has handled the index;
        // zero or more means nothing ran it.
        if (target->qt_metacall(QMetaObject::InvokeMetaMethod, method.methodIndex(), argv.data()) >= 0)
            return Outcome::NoMember;
    } catch (...) {
        return Outcome::Failed;
    }

    // The reference test is repeated here so that only by-reference parameters overwrite the
    // caller's arguments.
    for (int i = 0; i < args.size(); ++i) {
        if (isByReference(method, i))
            args[i] = values[size_t(i)];
    }
    if (result)
        *result = returned;
    return Outcome::Called;
}

} // namespace CallByName
