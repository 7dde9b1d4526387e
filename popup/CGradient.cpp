/*
 * Paints a linear gradient by sweeping a line across the picture one pixel at a time. DrawGradient
 * takes a line through the centre, perpendicular to the angle, and shifts it just outside one
 * edge. It then steps both end points together until they pass the far edge, collecting successive
 * end-point pairs. BlendColors gives one colour per pair. The lines are rasterised into an RGB32
 * image, which is drawn once through the painter. The setters resolve system colour values through
 * WinColor before storing them.
 */
#include "CGradient.h"

#include "WinColor.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// Whole number nearest to x, halves to the even one.
qint32 Near(double x)
{
    // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return qint32(std::nearbyint(x));
}

struct PointL
{
    qint32 X;
    qint32 Y;
};

QColor penColour(qint32 value)
{
    // Red sits in the low byte, so 0x3D95FF gives red 0xFF, green 0x95 and blue 0x3D.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The points array grows in steps of this many entries.
constexpr int PointChunk = 1000;

// Bresenham from `from` up to, not including, `to`; pixels outside the image are skipped.
void drawLine(QImage& image, PointL from, PointL to, QRgb colour)
{
    const qint32 dx = std::abs(to.X - from.X);
    const qint32 dy = -std::abs(to.Y - from.Y);
    const qint32 sx = from.X < to.X ? 1 : -1;
    const qint32 sy = from.Y < to.Y ? 1 : -1;
    // This is the all-octant form: dy is kept negative and one error term decides the x and y
    // steps.
    qint32 error = dx + dy;
    qint32 x = from.X;
    qint32 y = from.Y;
    // The loop stops on reaching `to`, so a line from a point to itself draws nothing.
    while (x != to.X || y != to.Y) {
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
        }
        const qint32 e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

} // namespace

qint32 CGradient::storedColour(quint32 value)
{
    // When the system colour lookup yields nothing, the raw negative value is kept.
    if (qint32(value) < 0 && (value & 0x7FFFFFFFu) < 25) {
        if (const auto rgb = WinColor::sysColor(int(value & 0x7FFFFFFFu))) {
            return qint32(*rgb);
        }
    }
    return qint32(value);
}

void CGradient::setColor1(quint32 value)
{
    m_color1 = storedColour(value);
}

void CGradient::setColor2(quint32 value)
{
    m_color2 = storedColour(value);
}

void CGradient::setAngle(float value)
{
    // For example, -100 becomes -100 + 360 = 260, and 725 becomes 5.
    m_angle = value - float(std::floor(value / 360.0f)) * 360.0f;
}

double CGradient::Div(double dNumer, double dDenom)
{
    // A zero divisor gives 0 rather than a division.
    return dDenom == 0 ? 0 : dNumer / dDenom;
}

void CGradient::RotatePoint(const QPointF& uAxisPt, QPointF& uRotatePt, float fDegrees)
{
    const float radians = fDegrees * float(3.14159265358979 / 180);
    const double c = std::cos(double(radians));
    const double s = std::sin(double(radians));
    const double dx = uRotatePt.x() - uAxisPt.x();
    const double dy = uRotatePt.y() - uAxisPt.y();
    // Points are single precision.
    uRotatePt.setX(float(uAxisPt.x() + dx * c + dy * s));
    // With y growing downwards, positive degrees turn the point anticlockwise on screen: (1,0)
    // about the origin at 90 goes to (0,-1).
    uRotatePt.setY(float(uAxisPt.y() - dx * s + dy * c));
}

qint32 CGradient::BlendColors(qint32 lColor1, qint32 lColor2, qint32 lSteps, QList<qint32>& laRetColors) const
{
    // With fewer than 2 steps, only the two ends are returned.
    if (lSteps < 2) {
        lSteps = 2;
    }
    const qint32 red1 = lColor1 & 0xFF;
    const qint32 green1 = (lColor1 & 0xFF00) / 256;
    const qint32 blue1 = (lColor1 & 0xFF0000) / 65536;
    const qint32 red2 = lColor2 & 0xFF;
    const qint32 green2 = (lColor2 & 0xFF00) / 256;
    const qint32 blue2 = (lColor2 & 0xFF0000) / 65536;
    // The divisor is the number of steps, so the inner colours stop one step short of lColor2.
    const float redStep = float(Div(red2 - red1, lSteps));
    const float greenStep = float(Div(green2 - green1, lSteps));
    const float blueStep = float(Div(blue2 - blue1, lSteps));

    laRetColors.resize(lSteps);
    laRetColors[0] = lColor1;
    laRetColors[lSteps - 1] = lColor2;
    // For red 0 to 255 over 4 steps, the step is 63.75, so the inner colours are 64 and 128 and
    // the last is 255.
    for (qint32 i = 1; i <= lSteps - 2; ++i) {
        laRetColors[i] = Near(blue1 + i * double(blueStep)) * 65536 + Near(green1 + i * double(greenStep)) * 256 +
                         Near(red1 + i * double(redStep));
    }
    return lSteps;
}

qint32 CGradient::DrawGradient(QPainter& hDC, int lWidth, int lHeight)
{
    // The centre uses integer halves, so a 5 by 3 picture has its centre at (2,1).
    const QPointF centre(lWidth / 2, lHeight / 2);
    const int longer = lWidth >= lHeight ? lWidth : lHeight;
    // The radius is half the diagonal of a square on the longer side, plus 1: 100 by 50 gives
    // (141.42 + 2) / 2 = 71.71. This keeps the line across the picture at any turn.
    const float radius = float((std::sqrt(2.0 * longer * longer) + 2) / 2);

    // A line through the centre, longer than the diagonal, turned across the gradient's direction.
    QPointF p0(float(centre.x() - radius), centre.y());
    QPointF p1(float(centre.x() + radius), centre.y());
    // This is the angle plus 90, reduced into [0, 360), so the line lies across the gradient's
    // direction.
    const float turn = (m_angle + 90) - float(std::floor((m_angle + 90) / 360)) * 360;
    RotatePoint(centre, p0, turn);
    RotatePoint(centre, p1, turn);

    // Start just outside the side the sweep comes from and step one pixel towards the other.
    const bool steep = std::fabs(p0.y() - p1.y()) >= std::fabs(p0.x() - p1.x());
    float offX = 0;
    float offY = 0;
    int stepX = 0;
    int stepY = 0;
    // Each offset puts the whole line just beyond one edge. For example, fromLeft moves its
    // rightmost end to x = 0.
    const float fromLeft = float(-std::max(p0.x(), p1.x()));
    const float fromRight = float(lWidth - std::min(p0.x(), p1.x()));
    const float fromBottom = float(lHeight - std::min(p0.y(), p1.y()));
    const float fromTop = float(-std::max(p0.y(), p1.y()));
    // The quadrant of the angle picks the starting side. Angle 0 turns the line upright (steep),
    // so it starts left and moves right.
    if (m_angle <= 90) {
        steep ? (offX = fromLeft, stepX = 1) : (offY = fromBottom, stepY = -1);
    } else if (m_angle <= 180) {
        steep ? (offX = fromRight, stepX = -1) : (offY = fromBottom, stepY = -1);
    } else if (m_angle <= 270) {
        steep ? (offX = fromRight, stepX = -1) : (offY = fromTop, stepY = 1);
    } else {
        steep ? (offX = fromLeft, stepX = 1) : (offY = fromTop, stepY = 1);
    }

    std::vector<PointL> points;
    points.reserve(PointChunk);
    points.push_back({Near(float(p0.x()) + offX), Near(float(p0.y()) + offY)});
    points.push_back({Near(float(p1.x()) + offX), Near(float(p1.y()) + offY)});
    // A point is beyond once it has passed the edge opposite the start in the step direction.
    const auto beyond = [&](const PointL& p) {
        if (stepX > 0) {
            return p.X > lWidth;
        }
        if (stepX < 0) {
            return p.X < 0;
        }
        if (stepY > 0) {
            return p.Y > lHeight;
        }
        return p.Y < 0;
    };
    for (;;) {
        const size_t n = points.size();
        if (n % PointChunk == 0) {
            points.reserve(n + PointChunk);
        }
        // Each new point is the one two back plus one step. Even indices follow p0 and odd ones
        // follow p1, so every pair is a translate of the first line.
        points.push_back({points[n - 2].X + stepX, points[n - 2].Y + stepY});
        if (beyond(points[n]) && beyond(points[n - 1])) {
            break;
        }
    }

    const qint32 n = qint32(points.size());
    QList<qint32> colours;
    // Eight points make four lines and four colours: the first line gets color1 and the last gets
    // color2.
    BlendColors(m_color1, m_color2, Near(n / 2.0), colours);

    // Each line is rasterised here, end point left out, never clipped: the lines are then exact
    // translates of each other and cover the picture without gaps.
    QImage canvas(lWidth, lHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    qint32 i = 0;
    for (; i <= n - 2; i += 2) {
        // The pair starting at index i is line i / 2 and takes that colour.
        drawLine(canvas, points[size_t(i)], points[size_t(i) + 1], penColour(colours[i / 2]).rgb());
    }
    hDC.drawImage(0, 0, canvas);
    // The index ends at the first even value past n - 2; eight points give 8.
    return i;
}

bool CGradient::Draw(QPaintDevice& picObj)
{
    const int width = picObj.width();
    const int height = picObj.height();
    // A picture of 1 pixel or less in either direction is left unpainted.
    if (width <= 1 || height <= 1) {
        return false;
    }
    QPainter painter(&picObj);
    return DrawGradient(painter, width, height) > 0;
}
