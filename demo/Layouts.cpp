/*
 * Builds the window layouts the service lists by module: the ticker, the board, and four browser
 * windows opened from the ticker's tabs. Each layout comes from a Builder that numbers objects as
 * the module number times 100 plus their position from 1, so the order of calls in ticker, board
 * and browser sets each object's number and its place in the list. Hot spots carry their rectangle
 * both as x, y, width and height and as a polygon string in coordenates; marquee lines and labels
 * carry a style list there instead. module dispatches on the number and returns an empty list for
 * any other.
 */
#include "Layouts.h"

namespace Layouts {
namespace {

// Corners go clockwise from the top left, each as "x,y", joined by ';'; e.g. {152, 5, 84, 19}
// gives "152,5;236,5;236,24;152,24".
QString polygon(const QRect& r)
{
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    return QStringLiteral("%1,%2;%3,%2;%3,%4;%1,%4").arg(r.x()).arg(r.y()).arg(right).arg(bottom);
}

QString style(Rgb back, uint32_t fore, const char* face, int size, bool bold)
{
    // The back colour is packed through winColor here, while fore arrives already packed; kPanel
    // gives "BackColor=1313801". Bold is written as the words True or False.
    return QStringLiteral("BackColor=%1;ForeColor=%2;FontFace=%3;FontSize=%4;FontBold=%5")
        .arg(winColor(back.r, back.g, back.b))
        .arg(fore)
        .arg(QLatin1String(face))
        .arg(size)
        .arg(bold ? QLatin1String("True") : QLatin1String("False"));
}

// Builds a module's list, numbering the objects in order.
class Builder
{
public:
    explicit Builder(int module) : m_module(module) {}

    void skin(const QString& image, int width, int height)
    {
        // A skin has no action, caption or polygon; its rectangle is the full image size at 0,0.
        add(Skin, 0, {}, image, {}, {0, 0, width, height}, {}, {});
    }
    void hotSpot(int action, const QString& caption, const QString& image, const QRect& r, const QString& tip,
                 const QString& url = {})
    {
        add(HotSpot, action, caption, image, polygon(r), r, tip, url);
    }
    void control(int component, int action, const QString& image, const QString& styles, const QRect& r,
                 const QString& tip, const QString& url = {})
    {
        // A control takes no caption and carries its style list, when it has one, in coordenates.
        add(component, action, {}, image, styles, r, tip, url);
    }
    QList<LayoutObject> objects() const { return m_objects; }

private:
    void add(int component, int action, const QString& caption, const QString& image, const QString& coordenates,
             const QRect& r, const QString& tip, const QString& url)
    {
        LayoutObject o;
        // The first object of module 100 gets 10001, the next 10002; target and parent stay 0 for
        // every object.
        o.object = m_module * 100 + int(m_objects.size()) + 1;
        o.component = component;
        o.action = action;
        o.module = m_module;
        o.caption = caption;
        o.image = image;
        o.coordenates = coordenates;
        o.x = r.x();
        o.y = r.y();
        o.width = r.width();
        o.height = r.height();
        o.tip = tip;
        o.url = url;
        m_objects.append(o);
    }

    int m_module;
    QList<LayoutObject> m_objects;
};

// The small square buttons at the top right of every skin: board, preferences, hide, close.
QRect topButton(int fromRight, int top)
{
    // fromRight 0 is the rightmost button: x is 790, then 764, 738 and 712 for 1 to 3, each 22
    // wide with 4 pixels between.
    return {kTickerWidth - 30 - 26 * fromRight, top, 22, 19};
}

QList<LayoutObject> ticker()
{
    Builder b(kTicker);
    b.skin(QStringLiteral("ticker.bmp"), kTickerWidth, kTickerHeight);
    b.control(Logo, 0, QStringLiteral("logo.bmp"), {}, {12, 4, 124, 20}, QStringLiteral("Oddmark Desktop"));
    // One style serves both marquee lines, so they look alike.
    const QString lines = style(kPanel, winColor(235, 239, 247), "Arial", 9, true);
    b.control(Marquee, LinesLine, {}, lines, {70, 33, 496, 20},
              QStringLiteral("Line moves: red within 5 minutes, yellow within 10, blue within 20"));
    b.control(Marquee, FeedsLine, {}, lines, {70, 57, 496, 20},
              QStringLiteral("News, messages and promotions: double-click one to open it"));
    b.control(Label, GameLabel, {}, style(kCard, winColor(64, 0, 64), "Lucida Console", 8, false), {590, 34, 216, 44},
              QStringLiteral("Upcoming games: double-click to open the game's page"));
    b.control(SoundButton, 0, {}, {}, {14, 82, 16, 16}, QStringLiteral("Sounds on or off"));

    const struct
    {
        const char* caption;
        const char* image;
        int module;
    } tabs[] = {{"Promotions", "tab_promotions.bmp", kPromotions},
                {"Lines", "tab_lines.bmp", kLines},
                {"News", "tab_news.bmp", kNews},
                {"Account", "tab_account.bmp", kAccount}};
    int x = 152;
    for (const auto& tab : tabs) {
        // Each tab opens a browser window; the url field carries the target module number, e.g.
        // "105" for Lines.
        b.hotSpot(BrowserWindow, QLatin1String(tab.caption), QLatin1String(tab.image), {x, 5, 84, 19},
                  QStringLiteral("Open %1 below the ticker").arg(QLatin1String(tab.caption)),
                  QString::number(tab.module));
        // With x from 152 and a step of 88, the tabs start at 152, 240, 328 and 416, each 84 wide
        // with a 4-pixel gap.
        x += 88;
    }
    b.hotSpot(BoardWindow, QStringLiteral("Board"), QStringLiteral("btn_board.bmp"), topButton(3, 5),
              QStringLiteral("Game board"));
    b.hotSpot(Preferences, QStringLiteral("Preferences"), QStringLiteral("btn_prefs.bmp"), topButton(2, 5),
              QStringLiteral("Preferences"));
    b.hotSpot(Hide, QStringLiteral("Hide"), QStringLiteral("btn_hide.bmp"), topButton(1, 5),
              QStringLiteral("Hide (the tray icon brings it back)"));
    b.hotSpot(Close, QStringLiteral("Close"), QStringLiteral("btn_close.bmp"), topButton(0, 5),
              QStringLiteral("Close Oddmark Desktop"));
    b.hotSpot(PreviousGame, QStringLiteral("Previous"), QStringLiteral("game_prev.bmp"), {590, 80, 24, 17},
              QStringLiteral("Previous game"));
    b.hotSpot(NextGame, QStringLiteral("Next"), QStringLiteral("game_next.bmp"), {782, 80, 24, 17},
              QStringLiteral("Next game"));
    return b.objects();
}

QList<LayoutObject> board()
{
    Builder b(kBoard);
    // The board is as wide as the ticker but has no tab row and no tuck band, so its height is
    // kBoardHeight alone.
    b.skin(QStringLiteral("board.bmp"), kTickerWidth, kBoardHeight);
    b.control(Label, GameLabel, {}, style(kCard, winColor(64, 0, 64), "Lucida Console", 12, true), {60, 43, 700, 26},
              QStringLiteral("Double-click to open the game's page"));
    b.control(SoundButton, 0, {}, {}, {14, 82, 16, 16}, QStringLiteral("Sounds on or off"));
    // The way back sits where the ticker's first tab would be, at x 152.
    b.hotSpot(BackToTicker, QStringLiteral("Back to ticker"), QStringLiteral("board_back.bmp"), {152, 5, 116, 19},
              QStringLiteral("Back to the ticker"));
    b.hotSpot(PreviousGame, QStringLiteral("Previous"), QStringLiteral("board_prev.bmp"), {20, 38, 30, 36},
              QStringLiteral("Previous game"));
    b.hotSpot(NextGame, QStringLiteral("Next"), QStringLiteral("board_next.bmp"), {770, 38, 30, 36},
              QStringLiteral("Next game"));
    b.hotSpot(Preferences, QStringLiteral("Preferences"), QStringLiteral("board_prefs.bmp"), topButton(2, 5),
              QStringLiteral("Preferences"));
    b.hotSpot(Hide, QStringLiteral("Hide"), QStringLiteral("board_hide.bmp"), topButton(1, 5),
              QStringLiteral("Hide (the tray icon brings it back)"));
    b.hotSpot(Close, QStringLiteral("Close"), QStringLiteral("board_close.bmp"), topButton(0, 5),
              QStringLiteral("Close Oddmark Desktop"));
    return b.objects();
}

QList<LayoutObject> browser(int module, const QString& page)
{
    Builder b(module);
    const QString prefix = QStringLiteral("browser%1").arg(module);
    // Images are named from the module number, e.g. module 105 uses "browser105.bmp" and
    // "browser105_refresh.bmp".
    b.skin(prefix + QLatin1String(".bmp"), kTickerWidth, kBrowserHeight);
    // The page is inset 10 pixels at each side and starts at y 46, giving 800 by 384. Its url is
    // the book page with the module's query appended, placeholders left as written.
    b.control(Browser, BrowserPage, {}, {}, {10, 46, kTickerWidth - 20, kBrowserHeight - 56}, {},
              QStringLiteral("http://%Domain%/book/default.asp?") + page);
    // Browser windows have only Refresh and Close, at the two rightmost button places and lower
    // than on the ticker, at top 19.
    b.hotSpot(Refresh, QStringLiteral("Refresh"), prefix + QLatin1String("_refresh.bmp"), topButton(1, 19),
              QStringLiteral("Reload the page"));
    b.hotSpot(Close, QStringLiteral("Close"), prefix + QLatin1String("_close.bmp"), topButton(0, 19),
              QStringLiteral("Close this page"));
    return b.objects();
}

} // namespace

QList<int> modules()
{
    // The same six numbers module and browserTitle handle.
    return {kTicker, kBoard, kPromotions, kLines, kNews, kAccount};
}

QList<LayoutObject> module(int number)
{
    switch (number) {
    case kTicker:
        return ticker();
    case kBoard:
        return board();
    case kPromotions:
        // The four browser modules differ only in the query their page carries.
        return browser(number, QStringLiteral("tabid=Promotions&pid=%PromoID%&mac=%Mac%"));
    case kLines:
        return browser(number, QStringLiteral("tabid=Lines&code=%Code%"));
    case kNews:
        return browser(number, QStringLiteral("tabid=NewsLetter"));
    case kAccount:
        return browser(number, QStringLiteral("tabid=Account&mac=%Mac%"));
    default:
        return {};
    }
}

QString browserTitle(int module)
{
    // The ticker, the board and any unknown module get an empty title.
    switch (module) {
    case kPromotions:
        return QStringLiteral("Promotions");
    case kLines:
        return QStringLiteral("Lines");
    case kNews:
        return QStringLiteral("News");
    case kAccount:
        return QStringLiteral("My account");
    default:
        return {};
    }
}

} // namespace Layouts
