/*
 * Gives drawing code Qt's X connection and sends QImage pixels to the server exactly as they lie
 * in memory, split into requests the server accepts. takesAsStored checks whether the server's
 * pixmap layout matches the image's bytes. rowFits checks whether one row fits in a request. put
 * then streams bands of rows, relying on that layout.
 */
#include "XcbImage.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>

namespace XcbImage {

// Null when there is no application or when it does not run on X11.
xcb_connection_t* connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool takesAsStored(xcb_connection_t* c, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    // The bytes go out unconverted, so the server's image byte order must match this machine's.
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    // Depth 24 needs 32-bit pixels, as Format_RGB32 holds them; other depths need one byte per
    // pixel.
    const uint8_t bitsPerPixel = depth == 24 ? 32 : depth;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        // The first listed format of this depth decides; with no such format the answer is false.
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == bitsPerPixel && it.data->scanline_pad == 32;
    }
    return false;
}

uint32_t maxRequestBytes(xcb_connection_t* c)
{
    // The server states its limit in 4-byte units, so 65535 units give 262140 bytes.
    return xcb_get_maximum_request_length(c) * 4;
}

namespace {

// A put request's own fields.
constexpr qsizetype RequestHeader = 64;

qsizetype rowBytes(int width, uint8_t depth)
{
    // Depth 24 takes 4 bytes a pixel; otherwise a row is one byte a pixel, padded to 32 bits, so
    // width 5 gives 8 bytes.
    return depth == 24 ? qsizetype(width) * 4 : (qsizetype(width) + 3) / 4 * 4;
}

} // namespace

bool rowFits(xcb_connection_t* c, int width, uint8_t depth)
{
    return rowBytes(width, depth) + RequestHeader <= qsizetype(maxRequestBytes(c));
}

void put(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth, const QImage& image, QPoint at)
{
    const qsizetype stride = image.bytesPerLine();
    // With 262140 bytes and a 4000-byte stride, (262140 - 64) / 4000 gives 65 rows a request; it
    // is never below one row.
    const int rowsPerRequest = std::max(1, int((qsizetype(maxRequestBytes(c)) - RequestHeader) / stride));
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        // Each band lands lower by the rows already sent.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, uint16_t(image.width()), uint16_t(rows),
                      int16_t(at.x()), int16_t(at.y() + y), 0, depth, uint32_t(stride * rows), image.constScanLine(y));
    }
}

} // namespace XcbImage
