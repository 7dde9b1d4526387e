#pragma once

#include <QByteArray>
#include <QPainter>
#include <QString>

// The side bar's drawing routines. Colours are Windows colour values (red in the low byte), split
// into their bytes as they are. The painter draws on a QImage, without antialiasing.
namespace SideBarDrawing {

// Text format flags with the values of the Windows text routine.
enum TextFlag
{
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_NOPREFIX = 0x800
};

// A horizontal ramp from Color1 (column X) to Color2 (column X + W), one line per column down to
// row Y + H - 1; the first and last C columns start lower, cutting both upper corners.
void DrawGradient(QPainter& painter, int X, int Y, int W, int H, int C, quint32 Color1, quint32 Color2);

// A round button: shadow and face ellipses over the picture at (X, Y), smoothed as a W x H
// 24-bit bottom-up bitmap and put back.
void DrawButton(QPainter& hDC, int X, int Y, int W, int H, quint32 Border, quint32 Face, quint32 Shadow);

// Averages each byte with the same channel of its left and right neighbours and of the pixels one
// row and one column away diagonally, in place and in increasing order; R is the row length.
void smoothBytes(QByteArray& bytes, int R);

// Draws the text in the rectangle with the painter's pen and font; "&" marks an access key and
// "&&" shows one "&" unless DT_NOPREFIX. The vertical flags apply to single lines only, and
// without DT_NOCLIP the text is clipped to the rectangle. Returns the height of the text drawn.
int DrawTextRect(QPainter& hDC, const QString& Text, int X, int Y, int W, int H, int Flags);

} // namespace SideBarDrawing
