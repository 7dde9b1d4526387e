#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

// One served object of a window's layout, as getObjectsByModule lists it.
struct LayoutObject
{
    int object = 0;
    int component = 0;
    int action = 0;
    int module = 0;
    QString caption;
    QString image;
    QString coordenates; // hot-spot polygon, or the style list of a marquee line or label
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int target = 0;
    int parent = 0;
    QString tip;
    QString url;

    QRect rect() const { return {x, y, width, height}; }
};

namespace Layouts {

constexpr int kTicker = 100;
constexpr int kBoard = 108;
constexpr int kPromotions = 104;
constexpr int kLines = 105;
constexpr int kNews = 106;
constexpr int kAccount = 107;

// Component and action codes the layouts use.
enum Component
{
    HotSpot = 1,
    Skin = 2,
    SoundButton = 3,
    Marquee = 6,
    Label = 7,
    Browser = 8,
    Logo = 9
};
enum Action
{
    Hide = 202,
    Close = 204,
    BrowserWindow = 205,
    GameLabel = 206,
    PreviousGame = 207,
    NextGame = 208,
    BrowserPage = 209,
    FeedsLine = 210,
    LinesLine = 211,
    Preferences = 212,
    Refresh = 213,
    BoardWindow = 214,
    BackToTicker = 215
};

// A colour as the layouts' style lists carry it: red in the low byte.
constexpr uint32_t winColor(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// Colours the skins and the style lists share: the marquee panels and the game card.
struct Rgb
{
    int r;
    int g;
    int b;
};
constexpr Rgb kPanel{9, 12, 20};
constexpr Rgb kCard{247, 243, 234};

constexpr int kTickerWidth = 820;
// The browser window stands 200 twips (14 pixels) up from the ticker's lower edge: the ticker's
// skin ends in a plain band of that height, with nothing in it the window would cover.
constexpr int kTuckBand = 14;
constexpr int kBoardHeight = 104;
constexpr int kTickerHeight = kBoardHeight + kTuckBand;
constexpr int kBrowserHeight = 440;

// The modules that have a layout: the ticker, the board and the browser modules its tabs open.
QList<int> modules();
// The objects of a module in the order the service lists them; empty for any other module.
QList<LayoutObject> module(int number);
// The browser modules' titles, for their skins.
QString browserTitle(int module);

} // namespace Layouts
