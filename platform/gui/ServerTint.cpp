#include "ServerTint.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

template <typename Reply>
struct ReplyPtr
{
    Reply* reply = nullptr;
    ~ReplyPtr() { std::free(reply); }
};

// A direct picture format: each channel's shift, or -1 when the format has no such channel.
struct DirectFormat
{
    uint8_t depth;
    int red, green, blue, alpha;
};

constexpr DirectFormat Rgb24{24, 16, 8, 0, -1};
constexpr DirectFormat Argb32{32, 16, 8, 0, 24};
constexpr DirectFormat A8{8, -1, -1, -1, 0};

bool channelIs(uint16_t shift, uint16_t mask, int wanted)
{
    return wanted < 0 ? mask == 0 : mask == 0xff && shift == wanted;
}

bool matches(const xcb_render_pictforminfo_t& info, const DirectFormat& wanted)
{
    const xcb_render_directformat_t& d = info.direct;
    return info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == wanted.depth &&
           channelIs(d.red_shift, d.red_mask, wanted.red) && channelIs(d.green_shift, d.green_mask, wanted.green) &&
           channelIs(d.blue_shift, d.blue_mask, wanted.blue) && channelIs(d.alpha_shift, d.alpha_mask, wanted.alpha);
}

} // namespace

struct ServerTint::Impl
{
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_render_pictformat_t rgb24 = 0, argb32 = 0, a8 = 0, windowFormat = 0;
    uint32_t maxRequestBytes = 0;

    xcb_render_picture_t windowPicture = 0;
    xcb_pixmap_t solidPixmap = 0;
    xcb_render_picture_t solid = 0;

    // Sized with the layers.
    int width = 0, height = 0;
    xcb_pixmap_t fixedPixmap = 0, bufferPixmap = 0, maskPixmap = 0;
    xcb_render_picture_t fixed = 0, buffer = 0, mask = 0;
    xcb_gcontext_t gc24 = 0, gc8 = 0;

    xcb_render_picture_t picture(xcb_drawable_t drawable, xcb_render_pictformat_t format, bool repeat = false)
    {
        const xcb_render_picture_t id = xcb_generate_id(c);
        const uint32_t values[] = {XCB_RENDER_REPEAT_NORMAL};
        xcb_render_create_picture(c, id, drawable, format, repeat ? XCB_RENDER_CP_REPEAT : 0,
                                  repeat ? values : nullptr);
        return id;
    }

    xcb_pixmap_t pixmap(uint8_t depth, int w, int h)
    {
        const xcb_pixmap_t id = xcb_generate_id(c);
        xcb_create_pixmap(c, depth, id, window, uint16_t(w), uint16_t(h));
        return id;
    }

    xcb_gcontext_t gc(xcb_drawable_t drawable)
    {
        const xcb_gcontext_t id = xcb_generate_id(c);
        xcb_create_gc(c, id, drawable, 0, nullptr);
        return id;
    }

    void freeSized()
    {
        for (xcb_render_picture_t* p : {&fixed, &buffer, &mask}) {
            if (*p)
                xcb_render_free_picture(c, *p);
            *p = 0;
        }
        for (xcb_pixmap_t* p : {&fixedPixmap, &bufferPixmap, &maskPixmap}) {
            if (*p)
                xcb_free_pixmap(c, *p);
            *p = 0;
        }
        for (xcb_gcontext_t* g : {&gc24, &gc8}) {
            if (*g)
                xcb_free_gc(c, *g);
            *g = 0;
        }
        width = height = 0;
    }

    // Sends an image in bands of rows, each within the server's request size.
    void put(xcb_drawable_t drawable, xcb_gcontext_t context, uint8_t depth, const QImage& image)
    {
        const qsizetype stride = image.bytesPerLine();
        const int rowsPerRequest = std::max(1, int((maxRequestBytes - 64) / stride));
        for (int y = 0; y < image.height(); y += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, image.height() - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, context, uint16_t(image.width()), uint16_t(rows), 0,
                          int16_t(y), 0, depth, uint32_t(stride * rows), image.constScanLine(y));
        }
    }

    ~Impl()
    {
        freeSized();
        if (solid)
            xcb_render_free_picture(c, solid);
        if (solidPixmap)
            xcb_free_pixmap(c, solidPixmap);
        if (windowPicture)
            xcb_render_free_picture(c, windowPicture);
        xcb_flush(c);
    }
};

std::unique_ptr<ServerTint> ServerTint::create(WId window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window)
        return nullptr;
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (!render || !render->present)
        return nullptr;

    // The layers go out as they lie in memory: 32-bit pixels for depth 24, bytes for depth 8, rows
    // padded to 32 bits as a QImage's are, in this machine's byte order.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return nullptr;
    bool depth24 = false;
    bool depth8 = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == 24)
            depth24 = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
        if (it.data->depth == 8)
            depth8 = it.data->bits_per_pixel == 8 && it.data->scanline_pad == 32;
    }
    if (!depth24 || !depth8)
        return nullptr;

    const auto attributesCookie = xcb_get_window_attributes(c, xcb_window_t(window));
    const auto formatsCookie = xcb_render_query_pict_formats(c);
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr)};
    ReplyPtr<xcb_render_query_pict_formats_reply_t> formats{
        xcb_render_query_pict_formats_reply(c, formatsCookie, nullptr)};
    if (!attributes.reply || !formats.reply)
        return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->c = c;
    impl->window = xcb_window_t(window);
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.reply); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        if (matches(*it.data, Rgb24))
            impl->rgb24 = it.data->id;
        else if (matches(*it.data, Argb32))
            impl->argb32 = it.data->id;
        else if (matches(*it.data, A8))
            impl->a8 = it.data->id;
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.reply); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual)) {
                if (visual.data->visual == attributes.reply->visual)
                    impl->windowFormat = visual.data->format;
            }
        }
    }
    if (!impl->rgb24 || !impl->argb32 || !impl->a8 || !impl->windowFormat)
        return nullptr;

    impl->maxRequestBytes = xcb_get_maximum_request_length(c) * 4;
    impl->windowPicture = impl->picture(impl->window, impl->windowFormat);
    impl->solidPixmap = impl->pixmap(32, 1, 1);
    impl->solid = impl->picture(impl->solidPixmap, impl->argb32, true);
    return std::unique_ptr<ServerTint>(new ServerTint(std::move(impl)));
}

ServerTint::ServerTint(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

ServerTint::~ServerTint() = default;

WId ServerTint::window() const
{
    return d->window;
}

bool ServerTint::setLayers(const QImage& fixed, const QImage& coverage)
{
    const QSize size = fixed.size();
    constexpr int Largest = 0x7fff;
    if (size.isEmpty() || coverage.size() != size || size.width() > Largest || size.height() > Largest ||
        qsizetype(size.width()) * 4 + 64 > qsizetype(d->maxRequestBytes))
        return false;
    if (size != QSize(d->width, d->height)) {
        d->freeSized();
        d->width = size.width();
        d->height = size.height();
        d->fixedPixmap = d->pixmap(24, d->width, d->height);
        d->bufferPixmap = d->pixmap(24, d->width, d->height);
        d->maskPixmap = d->pixmap(8, d->width, d->height);
        d->fixed = d->picture(d->fixedPixmap, d->rgb24);
        d->buffer = d->picture(d->bufferPixmap, d->rgb24);
        d->mask = d->picture(d->maskPixmap, d->a8);
        d->gc24 = d->gc(d->fixedPixmap);
        d->gc8 = d->gc(d->maskPixmap);
    }
    d->put(d->fixedPixmap, d->gc24, 24, fixed.convertToFormat(QImage::Format_RGB32));
    d->put(d->maskPixmap, d->gc8, 8, coverage.convertToFormat(QImage::Format_Alpha8));
    return true;
}

void ServerTint::show(QRgb colour)
{
    if (!d->width)
        return;
    const auto channel = [](int value) { return uint16_t(value * 257); };
    const xcb_render_color_t solid{channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)), 0xffff};
    const xcb_rectangle_t pixel{0, 0, 1, 1};
    xcb_render_fill_rectangles(d->c, XCB_RENDER_PICT_OP_SRC, d->solid, solid, 1, &pixel);
    const auto w = uint16_t(d->width);
    const auto h = uint16_t(d->height);
    // Drawn off screen first, so the window never shows the layer without its text.
    xcb_render_composite(d->c, XCB_RENDER_PICT_OP_SRC, d->fixed, XCB_NONE, d->buffer, 0, 0, 0, 0, 0, 0, w, h);
    xcb_render_composite(d->c, XCB_RENDER_PICT_OP_OVER, d->solid, d->mask, d->buffer, 0, 0, 0, 0, 0, 0, w, h);
    xcb_render_composite(d->c, XCB_RENDER_PICT_OP_SRC, d->buffer, XCB_NONE, d->windowPicture, 0, 0, 0, 0, 0, 0, w, h);
    xcb_flush(d->c);
}
