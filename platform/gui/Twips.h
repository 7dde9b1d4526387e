#pragma once

// Layouts and windows measure in twips; the screen has 15 twips to a pixel on both axes.
namespace Twips {

constexpr int TwipsPerPixelX = 15;
constexpr int TwipsPerPixelY = 15;

constexpr int toPixelsX(int twips)
{
    return twips / TwipsPerPixelX;
}
constexpr int toPixelsY(int twips)
{
    return twips / TwipsPerPixelY;
}
constexpr int fromPixelsX(int pixels)
{
    return pixels * TwipsPerPixelX;
}
constexpr int fromPixelsY(int pixels)
{
    return pixels * TwipsPerPixelY;
}

} // namespace Twips
