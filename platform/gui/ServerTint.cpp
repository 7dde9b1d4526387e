/*
 * Keeps Render pictures on the shared xcb connection for one window. create finds the picture
 * formats for 24-bit RGB, 32-bit ARGB and 8-bit alpha plus the window's own, and makes a one-pixel
 * repeating colour picture; setLayers creates three same-size pixmaps with pictures when the size
 * changes and uploads both layers; show fills the colour pixel and composites fixed, then colour
 * through coverage, into an off-screen buffer before copying it to the window. show does nothing
 * until setLayers has succeeded once.
 */
#include "ServerTint.h"

#include "XcbImage.h"

#include <xcb/render.h>
#include <xcb/xcb.h>

namespace {

// A direct picture format: each channel's shift, or -1 when the format has no such channel.
struct DirectFormat
{
    uint8_t depth;
    int red, green, blue, alpha;
};

// The shifts match the layouts of Qt's RGB32 (blue in the low byte) and Alpha8, so the uploaded
// layers need no channel reordering.
constexpr DirectFormat Rgb24{24, 16, 8, 0, -1};
constexpr DirectFormat Argb32{32, 16, 8, 0, 24};
constexpr DirectFormat A8{8, -1, -1, -1, 0};

// A wanted shift of -1 demands that the channel be absent (mask 0); otherwise it must be a full
// 8-bit channel at exactly that shift. For A8, red needs mask 0 and alpha needs mask 0xff at shift
// 0.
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
    // Zero means not found; create returns null unless all four were found.
    xcb_render_pictformat_t rgb24 = 0, argb32 = 0, a8 = 0, windowFormat = 0;

    // The destination of show's last step, created in the window's own format so the server
    // converts from the buffer's format.
    xcb_render_picture_t windowPicture = 0;
    xcb_pixmap_t solidPixmap = 0;
    // One pixel that repeats, so it serves as a colour source of any size.
    xcb_render_picture_t solid = 0;

    // Sized with the layers.
    int width = 0, height = 0;
    xcb_pixmap_t fixedPixmap = 0, bufferPixmap = 0, maskPixmap = 0;
    xcb_render_picture_t fixed = 0, buffer = 0, mask = 0;
    xcb_gcontext_t gc24 = 0, gc8 = 0;

    // With repeat the picture tiles its drawable endlessly.
    xcb_render_picture_t picture(xcb_drawable_t drawable, xcb_render_pictformat_t format, bool repeat = false)
    {
        const xcb_render_picture_t id = xcb_generate_id(c);
        const uint32_t values[] = {XCB_RENDER_REPEAT_NORMAL};
        xcb_render_create_picture(c, id, drawable, format, repeat ? XCB_RENDER_CP_REPEAT : 0,
                                  repeat ? values : nullptr);
        return id;
    }

    // The window gives the pixmap its screen; sizes are cast to 16 bits, so callers keep them
    // within 0x7fff.
    xcb_pixmap_t pixmap(uint8_t depth, int w, int h)
    {
        const xcb_pixmap_t id = xcb_generate_id(c);
        xcb_create_pixmap(c, depth, id, window, uint16_t(w), uint16_t(h));
        return id;
    }

    // A graphics context can only be used on drawables of the depth it was created for.
    xcb_gcontext_t gc(xcb_drawable_t drawable)
    {
        const xcb_gcontext_t id = xcb_generate_id(c);
        xcb_create_gc(c, id, drawable, 0, nullptr);
        return id;
    }

    // Frees every per-size resource and zeroes its id and the size, so show skips until new layers
    // exist.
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

    // The flush sends the free requests at once rather than leaving them queued.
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
    xcb_connection_t* c = XcbImage::connection();
    if (!c || !window)
        return nullptr;
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (!render || !render->present)
        return nullptr;
    // The layers go out as they lie in memory.
    if (!XcbImage::takesAsStored(c, 24) || !XcbImage::takesAsStored(c, 8))
        return nullptr;

    // Both requests go out before either reply is awaited, so create waits for one round trip
    // instead of two.
    const auto attributesCookie = xcb_get_window_attributes(c, xcb_window_t(window));
    const auto formatsCookie = xcb_render_query_pict_formats(c);
    const XcbImage::Reply<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr)};
    const XcbImage::Reply<xcb_render_query_pict_formats_reply_t> formats{
        xcb_render_query_pict_formats_reply(c, formatsCookie, nullptr)};
    if (!attributes || !formats)
        return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->c = c;
    impl->window = xcb_window_t(window);
    // Where several entries match a wanted format, the last one listed is kept.
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        if (matches(*it.data, Rgb24))
            impl->rgb24 = it.data->id;
        else if (matches(*it.data, Argb32))
            impl->argb32 = it.data->id;
        else if (matches(*it.data, A8))
            impl->a8 = it.data->id;
    }
    // Walks every screen and depth for the window's visual to find the picture format Render pairs
    // with it.
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual)) {
                if (visual.data->visual == attributes->visual)
                    impl->windowFormat = visual.data->format;
            }
        }
    }
    if (!impl->rgb24 || !impl->argb32 || !impl->a8 || !impl->windowFormat)
        return nullptr;

    impl->windowPicture = impl->picture(impl->window, impl->windowFormat);
    // A 32-bit deep pixmap, matching the ARGB picture format it is given next.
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
    // The 0x7fff limit keeps sizes within the 16-bit fields of X requests; on any failure nothing
    // changes and earlier layers stay in place.
    if (size.isEmpty() || coverage.size() != size || size.width() > Largest || size.height() > Largest ||
        !XcbImage::rowFits(d->c, size.width(), 24))
        return false;
    // Pixmaps are reused when the size is unchanged, so a same-size call only uploads.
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
        // Two contexts, because the mask pixmap is 8 deep and the others 24.
        d->gc24 = d->gc(d->fixedPixmap);
        d->gc8 = d->gc(d->maskPixmap);
    }
    XcbImage::put(d->c, d->fixedPixmap, d->gc24, 24, fixed.convertToFormat(QImage::Format_RGB32));
    // Only the alpha of coverage survives, becoming the mask value per pixel.
    XcbImage::put(d->c, d->maskPixmap, d->gc8, 8, coverage.convertToFormat(QImage::Format_Alpha8));
    return true;
}

void ServerTint::show(QRgb colour)
{
    if (!d->width)
        return;
    // Render colours have 16 bits a channel; multiplying by 257 maps 0 to 255 onto 0 to 65535, so
    // 255 gives 65535 and 128 gives 32896.
    const auto channel = [](int value) { return uint16_t(value * 257); };
    // The alpha of colour is ignored; the colour is always opaque, and the mask alone decides how
    // much shows.
    const xcb_render_color_t solid{channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)), 0xffff};
    const xcb_rectangle_t pixel{0, 0, 1, 1};
    // SRC replaces the pixel outright instead of blending with the colour it held.
    xcb_render_fill_rectangles(d->c, XCB_RENDER_PICT_OP_SRC, d->solid, solid, 1, &pixel);
    const auto w = uint16_t(d->width);
    const auto h = uint16_t(d->height);
    // Drawn off screen first, so the window never shows the layer without its text.
    xcb_render_composite(d->c, XCB_RENDER_PICT_OP_SRC, d->fixed, XCB_NONE, d->buffer, 0, 0, 0, 0, 0, 0, w, h);
    // OVER through the mask weights the colour by coverage: a mask value of 64 lays about a
    // quarter of the colour over the fixed layer.
    xcb_render_composite(d->c, XCB_RENDER_PICT_OP_OVER, d->solid, d->mask, d->buffer, 0, 0, 0, 0, 0, 0, w, h);
    // Copies the finished buffer to the window in one request.
    xcb_render_composite(d->c, XCB_RENDER_PICT_OP_SRC, d->buffer, XCB_NONE, d->windowPicture, 0, 0, 0, 0, 0, 0, w, h);
    // The flush sends the requests at once instead of leaving them queued.
    xcb_flush(d->c);
}
