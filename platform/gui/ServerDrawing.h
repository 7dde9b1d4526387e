#pragma once

#include <QtGlobal>

namespace ServerDrawing {

// Whether a child widget may take an X window of its own to have the X server keep its pixels:
// only on X, only when that does not make its siblings native too
// (Qt::AA_DontCreateNativeWidgetSiblings, set by the application), and at a device pixel ratio of 1.
bool available(qreal devicePixelRatio);

} // namespace ServerDrawing
