#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>

namespace SideBarLookup {

// The index a lookup value stands for: numbers, and texts that read as numbers, are indexes;
// an empty value counts as 0. Anything else is a key (nothing).
std::optional<double> asNumber(const QVariant& value);

// The element at a numeric index from 0 to the upper index, or else the first element whose key
// equals the text without regard to case.
template <typename T, typename KeyOf>
T* find(const QList<T*>& list, const QVariant& index, KeyOf keyOf)
{
    if (const std::optional<double> number = asNumber(index)) {
        if (*number < 0 || *number > static_cast<double>(list.size() - 1)) {
            return nullptr;
        }
        return list.at(static_cast<qsizetype>(std::nearbyint(*number)));
    }
    const QString key = index.toString().toLower();
    for (T* element : list) {
        if (keyOf(element).toString().toLower() == key) {
            return element;
        }
    }
    return nullptr;
}

} // namespace SideBarLookup
