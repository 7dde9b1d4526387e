#pragma once

#include <QImage>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <memory>

// Keeps the picture of one X window in a pixmap on the X server. Moving part of the picture is
// then one copy on the server, and only newly drawn pixels travel over the connection: what a
// line scrolling a few pixels a tick needs. Requests are queued until flush().
class ServerFrame
{
public:
    // Null unless the application runs on an X server, the window is 24 bits deep and its pixels
    // can be sent as they are (32 bits a pixel, in this machine's byte order).
    static std::unique_ptr<ServerFrame> create(WId window);
    ~ServerFrame();
    ServerFrame(const ServerFrame&) = delete;
    ServerFrame& operator=(const ServerFrame&) = delete;

    WId window() const;
    QSize size() const;
    // A frame of the window's new size; what it holds is undefined until drawn. False, with no
    // frame, when the size is empty or too large to send.
    bool resize(QSize size);
    // Puts image (drawn opaque) into the frame with its top left at at.
    void draw(const QImage& image, QPoint at);
    // Moves the pixels of area dx to the right within the frame, or to the left when negative.
    void move(const QRect& area, int dx);
    // Copies area of the frame to the window.
    void show(const QRect& area);
    // Sends the requests queued by every frame of the application.
    static void flush();

private:
    struct Impl;
    explicit ServerFrame(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
