#pragma once

#include <QRect>

#include <functional>

// The screen's full geometry in pixels, for placing windows; tests inject one.
namespace Screen {

QRect geometry();
// An empty provider puts the primary screen back.
void setGeometryProvider(std::function<QRect()> provider);

} // namespace Screen
