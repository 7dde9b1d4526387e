#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

class QPaintDevice;
class QPainter;

// Paints a two-colour linear gradient at any angle over a whole picture, as one-pixel lines side by
// side, each in its own blended colour. Colours are Windows colour values.
class CGradient
{
public:
    // Paints the whole of `picObj` (an image or pixmap); false when it is not over 1 pixel both ways.
    bool Draw(QPaintDevice& picObj);
    // Fills `laRetColors` with `lSteps` colours (at least 2) from lColor1 to lColor2: the inner ones
    // 1/lSteps apart, the last one lColor2 itself. Returns the number of colours.
    qint32 BlendColors(qint32 lColor1, qint32 lColor2, qint32 lSteps, QList<qint32>& laRetColors) const;

    // A negative value whose low 31 bits are below 25 is stored as that system colour's RGB.
    void setColor1(quint32 value);
    quint32 Color1() const { return quint32(m_color1); }
    void setColor2(quint32 value);
    quint32 Color2() const { return quint32(m_color2); }
    // Stored reduced into [0, 360).
    void setAngle(float value);
    float Angle() const { return m_angle; }

    // The sweep: returns how far its line index got (0 when nothing was drawn).
    qint32 DrawGradient(QPainter& hDC, int lWidth, int lHeight);
    static void RotatePoint(const QPointF& uAxisPt, QPointF& uRotatePt, float fDegrees);
    static double Div(double dNumer, double dDenom);

private:
    static qint32 storedColour(quint32 value);

    qint32 m_color1 = 0xFFFFD0;
    qint32 m_color2 = 0xFFFFFF;
    float m_angle = 315;
};
