#pragma once

#include <QString>

#include <optional>

// The builder tags each marquee line and label "Reference=" and its object's position (from 1)
// in the window's module list.
namespace ControlTags {

// The value of the first "Reference" pair of a Tag ("key=value" pairs joined by ";", keys in
// any case) as a number; nothing when there is no such pair or its value is no number.
std::optional<int> referenceIndex(const QString& Tag);

} // namespace ControlTags
