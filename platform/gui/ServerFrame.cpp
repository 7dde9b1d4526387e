/*
 * Wraps an X pixmap and graphics context on the application's xcb connection for one 24-bit
 * window. create checks the server and window and makes the context; resize must succeed before
 * draw, move or show do anything, since they return early while no pixmap exists. draw uploads
 * images into the pixmap, move copies within it and show copies it to the window, all queued until
 * flush.
 */
#include "ServerFrame.h"

#include "XcbImage.h"

struct ServerFrame::Impl
{
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    xcb_pixmap_t pixmap = 0;
    QSize size;

    // Resets size too, so size() reports empty whenever there is no pixmap, including after a
    // failed resize.
    void freePixmap()
    {
        if (pixmap)
            xcb_free_pixmap(c, pixmap);
        pixmap = 0;
        size = QSize();
    }

    // Callers clip from to the frame, which resize keeps within 0x7fff, so its coordinates fit the
    // 16-bit fields.
    void copy(xcb_drawable_t to, const QRect& from, QPoint at) const
    {
        xcb_copy_area(c, pixmap, to, gc, int16_t(from.x()), int16_t(from.y()), int16_t(at.x()), int16_t(at.y()),
                      uint16_t(from.width()), uint16_t(from.height()));
    }

    ~Impl()
    {
        freePixmap();
        if (gc)
            xcb_free_gc(c, gc);
        xcb_flush(c);
    }
};

std::unique_ptr<ServerFrame> ServerFrame::create(WId window)
{
    xcb_connection_t* c = XcbImage::connection();
    if (!c || !window || !XcbImage::takesAsStored(c, 24))
        return nullptr;
    // A failed request gives a null reply, so a window that no longer exists also makes create
    // return null.
    const XcbImage::Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr)};
    if (!geometry || geometry->depth != 24)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->c = c;
    impl->window = xcb_window_t(window);
    impl->gc = xcb_generate_id(c);
    // A copy would otherwise answer with an event each time.
    const uint32_t noExposures = 0;
    xcb_create_gc(c, impl->gc, impl->window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return std::unique_ptr<ServerFrame>(new ServerFrame(std::move(impl)));
}

ServerFrame::ServerFrame(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

ServerFrame::~ServerFrame() = default;

WId ServerFrame::window() const
{
    return d->window;
}

QSize ServerFrame::size() const
{
    return d->size;
}

bool ServerFrame::resize(QSize size)
{
    constexpr int Largest = 0x7fff;
    // The old pixmap goes first, so a failed resize leaves no frame at all.
    d->freePixmap();
    if (size.isEmpty() || size.width() > Largest || size.height() > Largest ||
        !XcbImage::rowFits(d->c, size.width(), 24))
        return false;
    d->pixmap = xcb_generate_id(d->c);
    xcb_create_pixmap(d->c, 24, d->pixmap, d->window, uint16_t(size.width()), uint16_t(size.height()));
    d->size = size;
    return true;
}

void ServerFrame::draw(const QImage& image, QPoint at)
{
    if (!d->pixmap || image.isNull())
        return;
    // Not one conditional expression: that copies the image, and an image being painted on is copied deep.
    if (image.format() == QImage::Format_RGB32)
        XcbImage::put(d->c, d->pixmap, d->gc, 24, image, at);
    else
        XcbImage::put(d->c, d->pixmap, d->gc, 24, image.convertToFormat(QImage::Format_RGB32), at);
}

void ServerFrame::move(const QRect& area, int dx)
{
    const QRect from = area.intersected(QRect(QPoint(), d->size));
    if (!d->pixmap || from.isEmpty())
        return;
    // Source and destination are the same pixmap. For area (0,0,100,10) and dx -4, columns 4 to 99
    // land at 0 to 95, columns 0 to 3 fall outside and are clipped, and columns 96 to 99 keep
    // their old pixels until drawn.
    d->copy(d->pixmap, from, from.topLeft() + QPoint(dx, 0));
}

void ServerFrame::show(const QRect& area)
{
    const QRect from = area.intersected(QRect(QPoint(), d->size));
    if (!d->pixmap || from.isEmpty())
        return;
    d->copy(d->window, from, from.topLeft());
}

// Static, and flushes the shared connection rather than one frame's, so one call sends the
// requests of every frame.
void ServerFrame::flush()
{
    if (xcb_connection_t* c = XcbImage::connection())
        xcb_flush(c);
}
