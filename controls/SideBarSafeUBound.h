#pragma once

#include <QList>

// The upper index of a list: -1 when it holds nothing (or for a dimension below 1), 0 for one
// element. Lists have one dimension; the callers pass 1.
template <typename T>
int SafeUBound(const QList<T>& list, int dimension = 1)
{
    if (dimension < 1 || list.isEmpty()) {
        return -1;
    }
    return static_cast<int>(list.size()) - 1;
}
