#pragma once

#include <QImage>
#include <QRgb>
#include <QtGui/qwindowdefs.h>

#include <memory>

// Shows in one X window a picture made of two layers kept on the X server: a fixed layer, and the
// coverage of text to be drawn in one colour. A new colour then costs four small requests instead
// of a new picture sent over the connection, which is what a fade's many colour steps need.
class ServerTint
{
public:
    // Null unless the application runs on an X server with the Render extension and pixels of the
    // layers can be sent as they are (32 bits a pixel, in this machine's byte order).
    static std::unique_ptr<ServerTint> create(WId window);
    ~ServerTint();
    ServerTint(const ServerTint&) = delete;
    ServerTint& operator=(const ServerTint&) = delete;

    WId window() const;
    // Sends both layers to the server. fixed is opaque (its alpha is ignored); the alpha of
    // coverage is how much of the colour covers each pixel. Both have the same size. False, with
    // nothing sent, when they are empty or too large to send.
    bool setLayers(const QImage& fixed, const QImage& coverage);
    // Draws the fixed layer with the colour over it through the coverage, in one piece.
    void show(QRgb colour);

private:
    struct Impl;
    explicit ServerTint(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
