/*
 * Each sound button picture is drawn fresh on a transparent 16×16 pixmap: a filled speaker, then
 * two arcs when on or a red cross when off. It is blue when coloured and grey otherwise.
 * SoundButtonPicture maps 1 to 4 onto the on and coloured pairs.
 */
#include "SoundButtonPictures.h"

#include <QPainter>
#include <QPolygon>

namespace {

QPixmap draw(bool on, bool coloured)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QColor ink = coloured ? QColor(0, 120, 215) : QColor(110, 110, 110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(QPolygon({{2, 6}, {5, 6}, {9, 2}, {9, 14}, {5, 10}, {2, 10}}));
    painter.setPen(QPen(on ? ink : QColor(200, 0, 0), 1.5));
    painter.setBrush(Qt::NoBrush);
    if (on) {
        // Angles are in sixteenths of a degree: starting at -60° with a span of 120° gives an arc
        // centred on the right, facing away from the speaker.
        painter.drawArc(QRect(8, 5, 4, 6), -60 * 16, 120 * 16);
        painter.drawArc(QRect(8, 3, 7, 10), -60 * 16, 120 * 16);
    } else {
        painter.drawLine(11, 5, 15, 11);
        painter.drawLine(15, 5, 11, 11);
    }
    return picture;
}

} // namespace

QPixmap SoundButtonPicture(int image)
{
    switch (image) {
    case 1:
        return draw(true, false);
    case 2:
        return draw(true, true);
    case 3:
        return draw(false, false);
    case 4:
        return draw(false, true);
    default:
        return {};
    }
}
