/*
 * Draws the demo's skin bitmaps for each module of Layouts with QPainter, together with their
 * hover pictures, a logo, a program icon and a hand pointer, and builds short WAV alert sounds.
 * skin() chooses a module's painter. Each painter cuts the rounded body and header with body(),
 * draws its panels and cards, and then hotSpots() draws every hot spot, the one whose object id
 * equals hoverObject in its hover state. hoverPicture() and logo() crop rectangles out of a
 * freshly painted skin, so they line up with it. writePackageFolder() and previewSheet() walk
 * every module and put these pieces on disk or on one sheet.
 */
#include "Art.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>

namespace Art {
namespace {

using namespace Layouts;

// body() paints every pixel outside the rounded outline with this colour, and keyColour() returns
// it for the windows that cut their shape by it, so any pixel of this exact colour elsewhere in a
// skin would be cut out too.
const QColor kKey(255, 0, 255);
const QColor kBodyTop(30, 38, 56);
const QColor kBodyBottom(13, 17, 27);
const QColor kHeaderTop(41, 52, 76);
const QColor kHeaderBottom(28, 36, 54);
const QColor kEdge(66, 80, 108);
const QColor kGold(242, 176, 53);
const QColor kGoldDeep(226, 146, 28);
const QColor kMuted(143, 160, 191);
const QColor kFaint(102, 117, 143);
const QColor kTab(44, 56, 82);
const QColor kTabEdge(70, 86, 116);
const QColor kTabText(205, 214, 232);
const QColor kInk(27, 34, 51);
// Height in pixels of the header band that body() draws from headerTop; the one-pixel gold rule
// sits on the row just under it.
constexpr int kHeaderHeight = 28;

// Turns a Layouts Rgb triple into an opaque QColor, for the shared panel and card colours.
QColor rgb(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

// Builds a sans font sized in pixels; a nonzero spacing adds that many pixels between letters, and
// 0 leaves Qt's default spacing alone.
QFont font(int pixels, bool bold, double spacing = 0)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    if (spacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    }
    return f;
}

// A rounded rectangle with 10-pixel corner radii, used to fill the body and, inset by half a
// pixel, to stroke its edge.
QPainterPath outline(const QRectF& r)
{
    QPainterPath shape;
    shape.addRoundedRect(r, 10, 10);
    return shape;
}

// The window's outline, cut without antialiasing so that every pixel outside is exactly the key.
void body(QPainter& p, const QSize& size, int headerTop)
{
    // The whole image is painted with the key first, so the corners that the rounded path leaves
    // unfilled come out as key.
    p.fillRect(QRect(QPoint(0, 0), size), kKey);
    const QPainterPath shape = outline(QRectF(0, 0, size.width(), size.height()));
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, kBodyTop);
    fill.setColorAt(1, kBodyBottom);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape);

    // The header band, clipped to the outline.
    p.save();
    p.setClipPath(shape);
    // The header gradient covers kHeaderHeight rows starting at headerTop; browserSkin passes 14,
    // so its band starts lower than on the ticker and board.
    QLinearGradient header(0, headerTop, 0, headerTop + kHeaderHeight);
    header.setColorAt(0, kHeaderTop);
    header.setColorAt(1, kHeaderBottom);
    p.fillRect(QRect(0, headerTop, size.width(), kHeaderHeight), header);
    // The rule fades from opaque gold at the left, through alpha 120 at the middle, to alpha 20 at
    // the right edge.
    QLinearGradient rule(0, 0, size.width(), 0);
    rule.setColorAt(0, kGold);
    rule.setColorAt(0.5, QColor(kGold.red(), kGold.green(), kGold.blue(), 120));
    rule.setColorAt(1, QColor(kGold.red(), kGold.green(), kGold.blue(), 20));
    p.fillRect(QRect(0, headerTop + kHeaderHeight, size.width(), 1), rule);
    p.setBrush(Qt::NoBrush);
    p.setPen(kEdge);
    // Offsetting by half a pixel and shrinking by one puts the 1-pixel pen on pixel centres, so
    // the edge stays inside the image on whole pixels.
    p.drawPath(outline(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1)));
    p.restore();
    // restore() brought back the non-antialiased state saved above, so the hint is switched on
    // here again for the caller's later drawing.
    p.setRenderHint(QPainter::Antialiasing, true);
}

// The brand: a gold tile with a rising tick, and the word mark.
void wordMark(QPainter& p, QPoint at, bool withText = true)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The 18-pixel tile sits one pixel below at, centring it on the 20-pixel text row that starts
    // 25 pixels to its right.
    const QRectF tile(at.x(), at.y() + 1, 18, 18);
    QLinearGradient gold(tile.topLeft(), tile.bottomRight());
    gold.setColorAt(0, kGold);
    gold.setColorAt(1, kGoldDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawRoundedRect(tile, 4, 4);
    QPen tick(kInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    const QPointF o = tile.topLeft();
    // The tick's points are offsets from the tile's top left corner: the line dips and then rises
    // to the upper right.
    p.drawPolyline(QPolygonF({o + QPointF(3.5, 12), o + QPointF(7, 8.5), o + QPointF(10, 11), o + QPointF(14.5, 5)}));
    // browserSkin passes false and shows only the tile beside its own title.
    if (withText) {
        p.setFont(font(14, true, 1.6));
        p.setPen(Qt::white);
        p.drawText(QRectF(at.x() + 25, at.y(), 100, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ODDMARK"));
    }
    p.restore();
}

void pill(QPainter& p, const QRect& r, const QString& text, bool hover)
{
    // Insetting by half a pixel keeps the 1-pixel border on whole pixels inside r.
    const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    if (hover) {
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, QColor(250, 200, 92));
        fill.setColorAt(1, kGoldDeep);
        p.setBrush(fill);
        p.setPen(QPen(QColor(255, 222, 150), 1));
    } else {
        p.setBrush(kTab);
        p.setPen(QPen(kTabEdge, 1));
    }
    // A radius of half the height gives the pill fully round ends.
    p.drawRoundedRect(box, r.height() / 2.0, r.height() / 2.0);
    p.setFont(font(11, true, 0.3));
    // Hovered pills get dark ink on gold, and plain ones get light text on the dark tab.
    p.setPen(hover ? kInk : kTabText);
    p.drawText(r, Qt::AlignCenter, text);
}

// Draws the icon for a hot spot's action centred in r; an action without a case here leaves the
// button without a glyph.
void glyph(QPainter& p, int action, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (action) {
    case Close:
        p.drawLine(m + QPointF(-4, -4), m + QPointF(4, 4));
        p.drawLine(m + QPointF(-4, 4), m + QPointF(4, -4));
        break;
    case Hide:
        p.drawLine(m + QPointF(-4.5, 3.5), m + QPointF(4.5, 3.5));
        break;
    case BoardWindow:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Six 3.2-pixel squares on a 4.5-pixel pitch, three across and two down, spanning from m.x
        // - 6 to m.x + 6.2.
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                p.drawRect(QRectF(m.x() - 6 + col * 4.5, m.y() - 4 + row * 4.5, 3.2, 3.2));
            }
        }
        break;
    case Preferences: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Each of the eight teeth is a small rectangle above the centre, rotated by a further 45
        // degrees about it; a filled disc and a dark hub then finish the gear.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(m);
            p.rotate(45.0 * i);
            p.drawRect(QRectF(-1.3, -6.2, 2.6, 3));
            p.restore();
        }
        p.drawEllipse(m, 4.4, 4.4);
        p.setBrush(QColor(28, 36, 54));
        p.drawEllipse(m, 1.8, 1.8);
        break;
    }
    case Refresh: {
        const QRectF ring(m.x() - 4.5, m.y() - 4.5, 9, 9);
        // Qt angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps 280,
        // leaving a 20-degree gap.
        p.drawArc(ring, 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The head sits at the arc's 60-degree start, with the sine negated because y grows
        // downward; at radius 4.5 that is about (2.25, -3.9) from the centre.
        const QPointF tip = m + QPointF(4.5 * std::cos(M_PI / 3), -4.5 * std::sin(M_PI / 3));
        p.drawPolygon(QPolygonF({tip + QPointF(-3.5, -1.5), tip + QPointF(1.8, -3.2), tip + QPointF(0.8, 2.2)}));
        break;
    }
    default:
        break;
    }
}

void squareButton(QPainter& p, const LayoutObject& o, bool hover)
{
    const QRectF box = QRectF(o.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (hover) {
        // Under the pointer, Close turns red and the other buttons turn a lighter blue-grey, and
        // the glyph turns white.
        p.setBrush(o.action == Close ? QColor(208, 69, 69) : QColor(64, 80, 116));
        p.setPen(QPen(o.action == Close ? QColor(236, 120, 120) : QColor(98, 116, 156), 1));
    } else {
        p.setBrush(QColor(35, 45, 67));
        p.setPen(QPen(QColor(58, 71, 98), 1));
    }
    p.drawRoundedRect(box, 4, 4);
    glyph(p, o.action, box, hover ? QColor(Qt::white) : QColor(172, 183, 204));
}

// A triangle pointing left or right.
void arrow(QPainter& p, const QRectF& r, bool left, const QColor& c, double size)
{
    // The tip lies size pixels along the pointing direction and the base 0.7 × size behind it, 2 ×
    // size tall; left flips the sign d.
    const QPointF m = r.center();
    const double d = left ? -1 : 1;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(
        QPolygonF({m + QPointF(d * size, 0), m + QPointF(-d * size * 0.7, -size), m + QPointF(-d * size * 0.7, size)}));
}

void cardArrow(QPainter& p, const LayoutObject& o, bool hover, double size)
{
    const QRectF box = QRectF(o.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 38, 56));
        p.drawRoundedRect(box, 5, 5);
    }
    // PreviousGame points left and every other action passed here points right; only a hovered
    // arrow gets the backing plate and gold colour.
    arrow(p, box, o.action == PreviousGame, hover ? kGold : QColor(122, 106, 82), size);
}

void panel(QPainter& p, const QRect& r, const QString& caption)
{
    // The outline is drawn 2.5 pixels outside r and r is then refilled; the gold bar at x 14 and
    // the caption, which runs from x 22 to 4 pixels left of r, sit in the margin to r's left.
    p.setPen(QPen(QColor(52, 64, 90), 1));
    p.setBrush(rgb(kPanel));
    p.drawRoundedRect(QRectF(r).adjusted(-2.5, -2.5, 2.5, 2.5), 4, 4);
    p.fillRect(r, rgb(kPanel));
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawRoundedRect(QRectF(14, r.y() + 6, 3, r.height() - 12), 1.5, 1.5);
    p.setFont(font(10, true, 1.2));
    p.setPen(kMuted);
    p.drawText(QRect(22, r.y(), r.x() - 26, r.height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
}

void card(QPainter& p, const QRect& r)
{
    // A cream card with a 1-pixel tan border, again inset by half a pixel onto whole pixels.
    p.setPen(QPen(QColor(207, 195, 168), 1));
    p.setBrush(rgb(kCard));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// Draws the three colour keys in one row from (x, y); each entry moves x on by 11 for the dot and
// gap, plus the text width, plus 14, so a 60-pixel label puts the next entry 85 pixels further
// right.
void legend(QPainter& p, int x, int y)
{
    const struct
    {
        QColor colour;
        const char* text;
    } levels[] = {
        {QColor(255, 0, 0), "moved in 5 min"}, {QColor(255, 255, 0), "10 min"}, {QColor(0, 144, 241), "20 min"}};
    p.setFont(font(10, false));
    for (const auto& level : levels) {
        p.setPen(Qt::NoPen);
        p.setBrush(level.colour);
        p.drawEllipse(QPointF(x + 4, y + 7.5), 3.6, 3.6);
        p.setPen(kMuted);
        const QString text = QLatin1String(level.text);
        p.drawText(QRect(x + 11, y, 120, 15), Qt::AlignVCenter | Qt::AlignLeft, text);
        x += 11 + p.fontMetrics().horizontalAdvance(text) + 14;
    }
}

// Returns the first object with both the component and the action, or nullptr; the pointer points
// into objects, so it is valid only while that list lives.
const LayoutObject* findAction(const QList<LayoutObject>& objects, int component, int action)
{
    for (const LayoutObject& o : objects) {
        if (o.component == component && o.action == action) {
            return &o;
        }
    }
    return nullptr;
}

// Draws only HotSpot objects, and picks the hovered one by object id against hoverObject.
void hotSpots(QPainter& p, const QList<LayoutObject>& objects, int hoverObject)
{
    for (const LayoutObject& o : objects) {
        if (o.component != HotSpot) {
            continue;
        }
        const bool hover = o.object == hoverObject;
        switch (o.action) {
        case BrowserWindow:
            pill(p, o.rect(), o.caption, hover);
            break;
        case BackToTicker:
            pill(p, o.rect(), QStringLiteral("\u25C2  Back to ticker"), hover);
            break;
        case PreviousGame:
        case NextGame:
            // Arrows taller than 24 pixels get the 8-pixel triangle, and smaller ones get the
            // 5-pixel one.
            cardArrow(p, o, hover, o.height > 24 ? 8 : 5);
            break;
        default:
            // Every other action is drawn as a square button with its glyph.
            squareButton(p, o, hover);
        }
    }
}

// Paints the ticker: the two marquee panels, the legend and hint row at y 82, and the games card,
// then the hot spots last so the buttons cover the background.
QImage tickerSkin(int hoverObject)
{
    const QList<LayoutObject> objects = module(kTicker);
    QImage image(kTickerWidth, kTickerHeight, QImage::Format_RGB32);
    QPainter p(&image);
    body(p, image.size(), 0);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    const LayoutObject* lines = findAction(objects, Marquee, LinesLine);
    const LayoutObject* feeds = findAction(objects, Marquee, FeedsLine);
    const LayoutObject* game = findAction(objects, Label, GameLabel);
    panel(p, lines->rect(), QStringLiteral("LINES"));
    panel(p, feeds->rect(), QStringLiteral("NEWS"));
    legend(p, 40, 82);
    p.setFont(font(10, false));
    p.setPen(kFaint);
    p.drawText(QRect(feeds->x, 82, feeds->width, 15), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("double-click an item to open it"));

    // The card runs from y 30 to 6 pixels above kTuckBand at the bottom and reaches 6 pixels past
    // the label on each side; the label's own rectangle is then filled flat with the card colour.
    card(p, QRect(game->x - 6, 30, game->width + 12, kTickerHeight - kTuckBand - 36));
    p.fillRect(game->rect(), rgb(kCard));
    p.setFont(font(9, true, 1.4));
    p.setPen(QColor(154, 138, 112));
    p.drawText(QRect(game->x, 80, game->width, 17), Qt::AlignCenter, QStringLiteral("UPCOMING GAMES"));

    hotSpots(p, objects, hoverObject);
    return image;
}

// Paints the board: the word mark and title in the header, a card behind the game label, a hint
// line at y 82, then the hot spots.
QImage boardSkin(int hoverObject)
{
    const QList<LayoutObject> objects = module(kBoard);
    QImage image(kTickerWidth, kBoardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    body(p, image.size(), 0);
    wordMark(p, QPoint(12, 4));
    p.setFont(font(10, true, 2));
    p.setPen(kMuted);
    p.drawText(QRect(290, 0, 300, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("GAME BOARD"));

    const LayoutObject* game = findAction(objects, Label, GameLabel);
    card(p, QRect(14, 34, kTickerWidth - 28, 44));
    p.fillRect(game->rect(), rgb(kCard));
    p.setFont(font(10, false));
    p.setPen(kMuted);
    p.drawText(QRect(40, 82, kTickerWidth - 60, 15), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("A new game every 3 seconds  \u00B7  the arrows page by hand  \u00B7  "
                              "double-click a game to open its page"));
    hotSpots(p, objects, hoverObject);
    return image;
}

// Paints a browser module: the header is drawn from y 14, its title comes from
// browserTitle(number) in capitals, and the page sits inside a frame.
QImage browserSkin(int number, int hoverObject)
{
    const QList<LayoutObject> objects = module(number);
    QImage image(kTickerWidth, kBrowserHeight, QImage::Format_RGB32);
    QPainter p(&image);
    // The top edge tucks under the ticker, but its corners are still cut: the window's shape is
    // taken with the colour of the top left pixel as the key.
    body(p, image.size(), 14);
    p.setRenderHint(QPainter::Antialiasing, true);
    wordMark(p, QPoint(12, 18), false);
    p.setFont(font(13, true, 1.5));
    p.setPen(Qt::white);
    p.drawText(QRect(38, 14, 400, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft, browserTitle(number).toUpper());

    const LayoutObject* page = findAction(objects, Browser, BrowserPage);
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::white);
    // A 1-pixel frame 1.5 pixels outside the BrowserPage rectangle, filled white.
    p.drawRect(QRectF(page->rect()).adjusted(-1.5, -1.5, 1.5, 1.5));
    hotSpots(p, objects, hoverObject);
    return image;
}

// Appends the low bytes of value with the least significant first, as RIFF needs; with bytes 2,
// 0x1234 becomes 34 12.
void writeLittle(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.append(char((value >> (8 * i)) & 0xFF));
    }
}

// Notes (frequency in Hz, start and length in seconds) with a soft attack and a bell-like decay.
struct Note
{
    double frequency;
    double start;
    double length;
};

// Mixes the notes into a buffer of seconds × 22050 samples and wraps it as a 16-bit mono PCM WAV.
// Each note has a 4 ms linear attack (about 88 samples) and an exponential decay that reaches
// e^-6, about 0.25 %, by the end of its length. The tone adds the second and third harmonics at
// 0.35 and 0.12. Overlapping notes add together, and samples past the buffer's end are dropped.
QByteArray wav(const QList<Note>& notes, double seconds)
{
    constexpr int kRate = 22050;
    const int samples = int(seconds * kRate);
    std::vector<double> mix(size_t(samples), 0.0);
    for (const Note& n : notes) {
        const int from = int(n.start * kRate);
        const int count = int(n.length * kRate);
        for (int i = 0; i < count && from + i < samples; ++i) {
            const double t = double(i) / kRate;
            const double envelope = std::min(1.0, t / 0.004) * std::exp(-t * 6.0 / n.length);
            const double tone = std::sin(2 * M_PI * n.frequency * t) + 0.35 * std::sin(4 * M_PI * n.frequency * t) +
                                0.12 * std::sin(6 * M_PI * n.frequency * t);
            // 0.32 keeps one note's peak under about 0.47 (0.32 × 1.47); overlapping notes can
            // still go past 1, and the clamp below catches that.
            mix[size_t(from + i)] += 0.32 * envelope * tone;
        }
    }
    QByteArray data;
    for (double v : mix) {
        // Clamped to [-1, 1] and scaled by 32000, which stays under the 16-bit limit; the casts
        // through qint16 and quint16 keep the two's complement bits for writeLittle.
        writeLittle(data, quint16(qint16(std::clamp(v, -1.0, 1.0) * 32000)), 2);
    }
    // A 44-byte header in which the RIFF size counts everything after its own field, 36 bytes plus
    // the data; one second gives 44100 data bytes and a size of 44136.
    QByteArray out("RIFF");
    writeLittle(out, quint32(36 + data.size()), 4);
    out += "WAVEfmt ";
    writeLittle(out, 16, 4);
    writeLittle(out, 1, 2); // PCM
    writeLittle(out, 1, 2); // mono
    writeLittle(out, kRate, 4);
    // The byte rate is the sample rate times 2 bytes per mono 16-bit sample, 44100; the block
    // align of 2 and the 16 bits per sample follow.
    writeLittle(out, kRate * 2, 4);
    writeLittle(out, 2, 2);
    writeLittle(out, 16, 2);
    out += "data";
    writeLittle(out, quint32(data.size()), 4);
    return out + data;
}

// Writes image in the given format whatever the path's extension is; on failure it puts the path
// and the writer's message in error, if one was given.
bool save(const QString& path, const QImage& image, const char* format, QString* error)
{
    QImageWriter writer(path, format);
    if (!writer.write(image)) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, writer.errorString());
        }
        return false;
    }
    return true;
}

} // namespace

QRgb keyColour()
{
    return kKey.rgb();
}

// Any number other than the ticker and the board is drawn as a browser module.
QImage skin(int number, int hoverObject)
{
    switch (number) {
    case kTicker:
        return tickerSkin(hoverObject);
    case kBoard:
        return boardSkin(hoverObject);
    default:
        return browserSkin(number, hoverObject);
    }
}

QImage hoverPicture(const LayoutObject& hotSpot)
{
    // The whole module skin is painted with this hot spot hovered and then cropped to its
    // rectangle, so the picture keeps the background around the shape.
    return skin(hotSpot.module, hotSpot.object).copy(hotSpot.rect());
}

QImage logo()
{
    // The loop keeps the last Logo object of the ticker module; the picture is that rectangle of
    // the plain ticker skin with the word mark drawn at its top left.
    const LayoutObject* placed = nullptr;
    const QList<LayoutObject> objects = module(kTicker);
    for (const LayoutObject& o : objects) {
        placed = o.component == Logo ? &o : placed;
    }
    QImage image = skin(kTicker).copy(placed->rect());
    QPainter p(&image);
    wordMark(p, QPoint(0, 0));
    return image;
}

QImage programIcon()
{
    // Unlike the skins, the icon is ARGB32 cleared to transparent, so the corners outside the
    // rounded tile stay see-through.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient gold(0, 0, 32, 32);
    gold.setColorAt(0, QColor(250, 196, 80));
    gold.setColorAt(1, kGoldDeep);
    p.setPen(QPen(QColor(150, 92, 10), 1));
    p.setBrush(gold);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 7, 7);
    p.setPen(QPen(kInk, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{6.5, 21}, {12.5, 14.5}, {17.5, 18.5}, {25.5, 8.5}}));
    return image;
}

QImage handPointer()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The finger tip sits at the top left, where the pointer's hot spot is expected.
    QPainterPath hand;
    // Winding fill joins the overlapping finger, palm and thumb shapes, and simplified() below
    // merges them into one outline, so the black stroke runs only around the outer edge.
    hand.setFillRule(Qt::WindingFill);
    hand.addRoundedRect(QRectF(5, 1, 6, 17), 3, 3);            // index finger
    hand.addRoundedRect(QRectF(10.5, 8.5, 5.5, 11), 2.7, 2.7); // middle finger
    hand.addRoundedRect(QRectF(15.5, 9.5, 5.5, 10), 2.7, 2.7); // ring finger
    hand.addRoundedRect(QRectF(20.5, 11, 5, 9), 2.5, 2.5);     // little finger
    hand.addRoundedRect(QRectF(5, 14, 21, 13), 5, 5);          // palm
    QPainterPath thumb;
    // The thumb is built centred on the origin, so the transform turns it by 50 degrees about its
    // own middle before moving it to (3.5, 17.5).
    thumb.addRoundedRect(QRectF(-3.5, -2.5, 9, 5), 2.5, 2.5);
    QTransform t;
    t.translate(3.5, 17.5);
    t.rotate(50);
    hand.addPath(t.map(thumb));
    const QPainterPath outline = hand.simplified();
    p.setPen(QPen(Qt::black, 1.3));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.setPen(QPen(QColor(120, 120, 120), 0.9));
    // Grey creases between the fingers are drawn after the outline so they lie on the white fill.
    p.drawLine(QPointF(11, 14), QPointF(11, 19));
    p.drawLine(QPointF(16, 14.5), QPointF(16, 19.5));
    p.drawLine(QPointF(21, 15), QPointF(21, 20));
    return image;
}

// Returns the WAV bytes for one of four names and an empty array for any other; for example, msg
// is two notes, the second starting 0.14 s into the 0.35 s first note.
QByteArray sound(const QString& name)
{
    if (name == QLatin1String("msg")) {
        return wav({{880, 0, 0.35}, {1318.5, 0.14, 0.5}}, 0.7);
    }
    if (name == QLatin1String("promo")) {
        return wav({{1046.5, 0, 0.3}, {1318.5, 0.1, 0.3}, {1568, 0.2, 0.3}, {2093, 0.3, 0.6}}, 0.95);
    }
    if (name == QLatin1String("female")) {
        return wav({{1568, 0, 0.18}, {1568, 0.2, 0.3}}, 0.55);
    }
    if (name == QLatin1String("male")) {
        return wav({{659.3, 0, 0.2}, {523.3, 0.22, 0.35}}, 0.65);
    }
    return {};
}

QImage previewSheet()
{
    // The browser modules differ only in their titles: one stands for all.
    const QList<int> numbers = {kTicker, kBoard, kPromotions};
    int height = 0;
    for (int number : numbers) {
        // Each module takes its plain and hovered copies plus 24 rows; the 60 extra rows below
        // leave room for the 32-pixel icons and the margins.
        height += skin(number).height() * 2 + 24;
    }
    QImage sheet(kTickerWidth + 80, height + 60, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter p(&sheet);
    int y = 10;
    for (int number : numbers) {
        const QImage plain = skin(number);
        p.drawImage(10, y, plain);
        // Under it, the skin with every hover picture laid where the window shows it.
        QImage hovered = plain;
        {
            // The inner painter lives in its own scope, so it finishes with hovered before hovered
            // is drawn onto the sheet.
            QPainter h(&hovered);
            for (const LayoutObject& o : module(number)) {
                // Hot spots without an image name have no hover picture in the package, so none is
                // shown here either.
                if (o.component == HotSpot && !o.image.isEmpty()) {
                    h.drawImage(o.x, o.y, hoverPicture(o));
                }
                if (o.component == Logo) {
                    h.drawImage(o.x, o.y, logo());
                }
            }
        }
        p.drawImage(10, y + plain.height() + 6, hovered);
        y += plain.height() * 2 + 24;
    }
    p.drawImage(10, y, programIcon());
    p.drawImage(50, y, handPointer());
    return sheet;
}

// Fills folder with the package: a BMP for each module skin and for each hot spot that names an
// image, logo.bmp, the two icons and four WAV sounds. It stops at the first failure, leaving the
// files already written, and reports through error when one is given.
bool writePackageFolder(const QString& folder, QString* error)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error) {
            *error = QStringLiteral("cannot make %1").arg(folder);
        }
        return false;
    }
    // Start clean: a picture dropped from the layouts must not linger in the package.
    for (const QString& old : dir.entryList(QDir::Files)) {
        // Only plain files are removed; subfolders stay, and a failed remove is not reported.
        dir.remove(old);
    }
    for (int number : modules()) {
        const QList<LayoutObject> objects = module(number);
        for (const LayoutObject& o : objects) {
            // Each picture is written under the name its layout object gives, in BMP format.
            if (o.component == Skin && !save(dir.filePath(o.image), skin(number), "bmp", error)) {
                return false;
            }
            if (o.component == HotSpot && !o.image.isEmpty() &&
                !save(dir.filePath(o.image), hoverPicture(o), "bmp", error)) {
                return false;
            }
        }
    }
    if (!save(dir.filePath(QStringLiteral("logo.bmp")), logo(), "bmp", error) ||
        !save(dir.filePath(QStringLiteral("icon.ico")), programIcon(), "ico", error) ||
        !save(dir.filePath(QStringLiteral("hand.ico")), handPointer(), "ico", error)) {
        return false;
    }
    for (const char* name : {"msg", "promo", "female", "male"}) {
        // Each sound goes to name.wav; a failure to open or write stops the run with the file's
        // name in error.
        QFile file(dir.filePath(QLatin1String(name) + QLatin1String(".wav")));
        if (!file.open(QIODevice::WriteOnly) || file.write(sound(QLatin1String(name))) < 0) {
            if (error) {
                *error = QStringLiteral("cannot write %1").arg(file.fileName());
            }
            return false;
        }
    }
    return true;
}

} // namespace Art
