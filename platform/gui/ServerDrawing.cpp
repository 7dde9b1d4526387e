/*
 * Every condition is checked before any attribute is set, so a 0 answer leaves the widget
 * untouched; winId() then creates the native window.
 */
#include "ServerDrawing.h"

#include <QGuiApplication>
#include <QWidget>

WId ServerDrawing::takeWindow(QWidget* widget)
{
    if (QGuiApplication::platformName() != u"xcb" ||
        !QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings) || widget->devicePixelRatioF() != 1.0)
        return 0;
    widget->setAttribute(Qt::WA_PaintOnScreen);
    widget->setAttribute(Qt::WA_NativeWindow);
    return widget->winId();
}
