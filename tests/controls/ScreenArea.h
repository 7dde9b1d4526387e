#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// An area of a shown top-level window as the X server holds it, child windows included.
inline QImage screenArea(const QWidget& window, const QRect& area)
{
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()), int16_t(area.x()),
                                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
                            nullptr);
    if (!reply)
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    const uint8_t* data = xcb_get_image_data(reply);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), data + y * image.width() * 4, size_t(image.width()) * 4);
    std::free(reply);
    return image;
}
