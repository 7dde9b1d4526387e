#pragma once

#include <QImage>
#include <QPoint>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// What the classes drawing on the X server share: Qt's connection and sending pictures as they
// lie in memory.
namespace XcbImage {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
// A server's reply, freed with its owner.
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The connection of the application's X display; null on another platform.
xcb_connection_t* connection();

// True when the server takes pixmaps of this depth in the layout a QImage holds them in: 32-bit
// pixels for depth 24 (Format_RGB32), bytes for depth 8 (Format_Alpha8), rows padded to 32 bits,
// in this machine's byte order.
bool takesAsStored(xcb_connection_t* c, uint8_t depth);

// The largest request the server takes, in bytes.
uint32_t maxRequestBytes(xcb_connection_t* c);

// True when one row of an image of this width and depth fits in a request.
bool rowFits(xcb_connection_t* c, int width, uint8_t depth);

// Sends image, in the layout takesAsStored() checked, into drawable with its top left at at, in
// bands of rows that each fit in one request.
void put(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth, const QImage& image,
         QPoint at = {});

} // namespace XcbImage
