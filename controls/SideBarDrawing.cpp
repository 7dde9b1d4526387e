/*
 * Drawing helpers that take colours as packed integers and paint through a QPainter. DrawGradient
 * fills one-pixel columns that blend from one colour to another, with the top corners cut
 * diagonally. DrawButton draws a shadow ellipse and a face ellipse onto a copy of the target area.
 * It then blurs that copy in a bottom-up blue-green-red byte buffer with smoothBytes and draws the
 * result back. DrawTextRect turns DT_ flags into Qt alignment and text flags.
 */
#include "SideBarDrawing.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace SideBarDrawing {

namespace {

// Red is in the low byte, green in the next and blue in the third; the top byte is ignored.
int red(quint32 c)
{
    return static_cast<int>(c & 0xFF);
}
int green(quint32 c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(quint32 c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
QColor plain(quint32 c)
{
    return QColor(red(c), green(c), blue(c));
}

// Gives the value d steps along a ramp, clamped to 0..255.
int channel(int from, double step, int d)
{
    // Halves go to the even neighbour, as the conversion to a whole number does.
    const double value = std::nearbyint(from + d * step);
    return std::clamp(static_cast<int>(value), 0, 255);
}

} // namespace

void DrawGradient(QPainter& painter, int X, int Y, int W, int H, int C, quint32 Color1, quint32 Color2)
{
    // Each step is chosen so that column W lands exactly on Color2. For example, red from 0 to 100
    // with W=4 gives 0, 25, 50, 75 and 100. With W of 0, one column of Color1 is drawn.
    const double stepR = W == 0 ? 0.0 : double(red(Color2) - red(Color1)) / W;
    const double stepG = W == 0 ? 0.0 : double(green(Color2) - green(Color1)) / W;
    const double stepB = W == 0 ? 0.0 : double(blue(Color2) - blue(Color1)) / W;
    for (int i = X; i <= X + W; ++i) {
        const int d = i - X;
        const QColor colour(channel(red(Color1), stepR, d), channel(green(Color1), stepG, d),
                            channel(blue(Color1), stepB, d));
        int top = Y;
        // The first and last C columns start lower to cut the corners. With C=3, d=0 starts at
        // Y+3, d=1 at Y+2 and d=2 at Y+1.
        if (d < C) {
            top = Y + C - d;
        } else if (d > W - C) {
            top = Y + C - (W - d);
        }
        // A line to (i, Y + H) stops short of its end point.
        if (Y + H > top) {
            painter.fillRect(QRect(i, top, 1, Y + H - top), colour);
        }
    }
}

void smoothBytes(QByteArray& bytes, int R)
{
    auto* b = reinterpret_cast<unsigned char*>(bytes.data());
    // Each byte becomes the mean of itself and the same channel one pixel left, one pixel right,
    // one row plus a pixel ahead and one row plus a pixel behind. The update is in place, so
    // already smoothed bytes feed later ones. Arrays too short for the range are left unchanged.
    const qsizetype last = bytes.size() - 1 - R - 3;
    for (qsizetype k = R + 3; k <= last; ++k) {
        b[k] = static_cast<unsigned char>((b[k] + b[k + 3] + b[k - 3] + b[k + R + 3] + b[k - R - 3]) / 5);
    }
}

void DrawButton(QPainter& hDC, int X, int Y, int W, int H, quint32 Border, quint32 Face, quint32 Shadow)
{
    if (W <= 0 || H <= 0) {
        return;
    }
    // On a QImage target the copy keeps what is already there, so the blur mixes in the
    // background; otherwise it starts from black.
    auto* device = dynamic_cast<QImage*>(hDC.device());
    QImage dib =
        device ? device->copy(X, Y, W, H).convertToFormat(QImage::Format_RGB888) : QImage(W, H, QImage::Format_RGB888);
    if (!device) {
        dib.fill(Qt::black);
    }
    {
        // The ellipse routine leaves out the right and bottom edge of its box.
        QPainter p(&dib);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(plain(Shadow), 1));
        p.setBrush(plain(Shadow));
        // The shadow box sits one pixel right of and below the face box. With W=20, the shadow
        // starts at x=2 and the face at x=1, both 14 pixels wide.
        p.drawEllipse(QRect(2, 2, (W - 3) - 2 - 1, (H - 3) - 2 - 1));
        p.setPen(QPen(plain(Border), 1));
        p.setBrush(plain(Face));
        p.drawEllipse(QRect(1, 1, (W - 4) - 1 - 1, (H - 4) - 1 - 1));
    }

    // A 24-bit bitmap stores its bottom row first, blue, green, red.
    const int R = W * 3;
    // Rows are padded to four bytes; with W=5, R is 15 and stride is 16.
    const int stride = (R + 3) & ~3;
    QByteArray bytes(qsizetype(stride) * H, '\0');
    for (int s = 0; s < H; ++s) {
        const uchar* line = dib.constScanLine(H - 1 - s);
        char* out = bytes.data() + qsizetype(s) * stride;
        for (int c = 0; c < W; ++c) {
            out[c * 3] = static_cast<char>(line[c * 3 + 2]);
            out[c * 3 + 1] = static_cast<char>(line[c * 3 + 1]);
            out[c * 3 + 2] = static_cast<char>(line[c * 3]);
        }
    }
    // The pass runs over W * H * 3 bytes with the unpadded row length.
    QByteArray pass = bytes.left(qsizetype(W) * H * 3);
    smoothBytes(pass, R);
    std::copy(pass.cbegin(), pass.cend(), bytes.begin());
    for (int s = 0; s < H; ++s) {
        uchar* line = dib.scanLine(H - 1 - s);
        const char* in = bytes.constData() + qsizetype(s) * stride;
        for (int c = 0; c < W; ++c) {
            line[c * 3 + 2] = static_cast<uchar>(in[c * 3]);
            line[c * 3 + 1] = static_cast<uchar>(in[c * 3 + 1]);
            line[c * 3] = static_cast<uchar>(in[c * 3 + 2]);
        }
    }
    hDC.drawImage(X, Y, dib);
}

int DrawTextRect(QPainter& hDC, const QString& Text, int X, int Y, int W, int H, int Flags)
{
    int align = Qt::AlignLeft;
    if (Flags & DT_CENTER) {
        align = Qt::AlignHCenter;
    } else if (Flags & DT_RIGHT) {
        align = Qt::AlignRight;
    }
    // Vertical alignment is honoured only for single-line text; other text is always aligned to
    // the top.
    if (Flags & DT_SINGLELINE) {
        align |= Qt::TextSingleLine;
        if (Flags & DT_VCENTER) {
            align |= Qt::AlignVCenter;
        } else if (Flags & DT_BOTTOM) {
            align |= Qt::AlignBottom;
        } else {
            align |= Qt::AlignTop;
        }
    } else {
        align |= Qt::AlignTop;
        if (Flags & DT_WORDBREAK) {
            align |= Qt::TextWordWrap;
        }
    }
    if (!(Flags & DT_NOPREFIX)) {
        align |= Qt::TextShowMnemonic;
    }
    const QRect rect(X, Y, W, H);
    hDC.save();
    if (!(Flags & DT_NOCLIP)) {
        hDC.setClipRect(rect, Qt::IntersectClip);
    }
    QRect drawn;
    hDC.drawText(rect, align, Text, &drawn);
    hDC.restore();
    // This is the height of the text's bounding box, which can exceed H because clipping limits
    // only the painting.
    return drawn.height();
}

} // namespace SideBarDrawing
