#pragma once

#include "ModuleObjects.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The builder tags each marquee line and label "Reference=" and its object's position (from 1)
// in the window's module list.
namespace ControlTags {

// The value of the first "Reference" pair of a Tag ("key=value" pairs joined by ";", keys in
// any case) as a number; nothing when there is no such pair or its value is no number.
std::optional<int> referenceIndex(const QString& Tag);

// The Action of the object in Objects that a control's Tag refers to; nothing when it names none.
std::optional<int32_t> referencedAction(const QString& Tag, const QList<ModuleObject>& Objects);

// The first k from 1 to Highest whose control's Tag refers to an object with Action; 0 for none.
// Window messages are pumped before each control, so TagOf (empty for a missing control) and
// Objects are read afresh each time.
int findByAction(int Highest, const std::function<QString(int k)>& TagOf,
                 const std::function<QList<ModuleObject>()>& Objects, int32_t Action);

} // namespace ControlTags
