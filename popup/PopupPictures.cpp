/*
 * Draws the pop-ups' small pictures with antialiased QPainter strokes onto transparent pixmaps of
 * fixed pixel sizes, so they show the same on any style or theme. icon chooses a picture by a
 * numeric type, and the two close-box functions choose one by mouse state. Every public function
 * makes its own pixmap and painter, sharing only the transparent-canvas and diagonal-cross
 * helpers. Nothing is cached, so each call paints afresh.
 */
#include "PopupPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace PopupPictures {
namespace {

// The fill is needed because a new QPixmap's content is undefined; transparent pixels let the
// window behind show around the drawn shape.
QPixmap blank(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Strokes both diagonals of box, corner to corner, with round caps at a 1.6-pixel pen.
void drawCross(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

} // namespace

QPixmap icon(int iconType)
{
    // A null pixmap here is how callers learn there is no icon to show.
    if (iconType != 16 && iconType != 48 && iconType != 64) {
        return {};
    }
    QPixmap pixmap = blank(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    // Type 48 is a yellow triangle with a "!" and returns early; its text box starts at y 3, which
    // moves the mark down into the triangle's wider part.
    if (iconType == 48) {
        QPainterPath triangle;
        triangle.moveTo(8, 1);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
        p.setBrush(QColor(0xFF, 0xD0, 0x20));
        p.drawPath(triangle);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 3, 16, 12), Qt::AlignCenter, QStringLiteral("!"));
        return pixmap;
    }
    // Only 16 and 64 reach this point: 16 becomes a red disc with a white cross, 64 a blue disc
    // with a white "i".
    const bool critical = iconType == 16;
    p.setPen(QPen(critical ? QColor(0x80, 0x00, 0x00) : QColor(0x00, 0x30, 0x90), 1));
    p.setBrush(critical ? QColor(0xE0, 0x20, 0x20) : QColor(0x20, 0x60, 0xD0));
    // Half-pixel offsets put the 1-pixel outline on whole pixels, keeping it sharp under
    // antialiasing.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    if (critical) {
        drawCross(p, QRectF(5, 5, 6, 6), Qt::white);
    } else {
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("i"));
    }
    return pixmap;
}

QPixmap balloonClose(CloseState state)
{
    QPixmap pixmap = blank(18, 18);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Normal draws only the cross; Hover and Pressed add a rounded box behind it, white for Hover
    // and greyish beige for Pressed.
    if (state != CloseState::Normal) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(state == CloseState::Hover ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC8, 0xC8, 0xB4));
        p.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 3, 3);
    }
    drawCross(p, QRectF(5.5, 5.5, 7, 7), state == CloseState::Normal ? QColor(0x40, 0x40, 0x40) : Qt::black);
    return pixmap;
}

QPixmap alertClose(bool hover)
{
    QPixmap pixmap = blank(hover ? 12 : 13, 12);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (hover) {
        p.setPen(QColor(0x40, 0x40, 0x60));
        p.setBrush(QColor(0xFF, 0xFF, 0xFF, 0xE0));
        p.drawRect(QRectF(0.5, 0.5, 11, 11));
        drawCross(p, QRectF(3, 3, 6, 6), QColor(0x20, 0x20, 0x40));
        return pixmap;
    }
    // The alert's gradient may be dark or light: a light cross edged in dark shows on either.
    p.setPen(QPen(QColor(0x10, 0x10, 0x20, 0xC0), 3.4, Qt::SolidLine, Qt::RoundCap));
    // This wide dark pass lies under the thin light cross drawn next, leaving a dark rim of (3.4 -
    // 1.6) / 2 = 0.9 pixel on each side.
    p.drawLine(QPointF(3, 3), QPointF(9, 9));
    p.drawLine(QPointF(9, 3), QPointF(3, 9));
    drawCross(p, QRectF(3, 3, 6, 6), QColor(0xF4, 0xF4, 0xFF));
    return pixmap;
}

} // namespace PopupPictures
