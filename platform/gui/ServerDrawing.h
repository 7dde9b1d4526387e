#pragma once

#include <QtGui/qwindowdefs.h>

class QWidget;

namespace ServerDrawing {

// Gives a child widget an X window of its own that it paints itself (Qt::WA_PaintOnScreen), so
// the X server can keep its pixels; its paintEngine() must then return null. Only on X, only
// when that does not make its siblings native too (Qt::AA_DontCreateNativeWidgetSiblings, set by
// the application), and at a device pixel ratio of 1; otherwise the widget is left as it was and
// the answer is 0.
WId takeWindow(QWidget* widget);

} // namespace ServerDrawing
