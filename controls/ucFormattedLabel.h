#pragma once

#include "FormattedText.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>

class PropertyBag;
class ServerTint;

// A label whose caption is mark-up (see FormattedText). Every change of the caption, the colours,
// the font, Autosize or WordWrap, and every resize, renders the caption into kept layers; a paint
// shows the picture composed from them, once per change. Width and Height are twips (15 to a
// pixel); neither goes below 150 twips, and Autosize never sets a height below that.
//
// Host notes: the font is the widget's font (setFont() counts as setting Font). A new control gets
// InitProperties() (its caption becomes its object name), a control from saved properties
// ReadProperties(); either shows nothing until its first resize.
class ucFormattedLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Autosize READ Autosize WRITE setAutosize)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(short MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE setMouseIcon)
    Q_PROPERTY(QPixmap Picture READ Picture WRITE setPicture)

public:
    // The smallest inner width and height, in twips.
    static constexpr int MinimumTwips = 150;
    // MousePointer value for the MouseIcon picture.
    static constexpr short CustomPointer = 99;

    explicit ucFormattedLabel(QWidget* parent = nullptr);
    ~ucFormattedLabel() override;

    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 value);
    // Also the colour of text outside colour tags.
    quint32 ForeColor() const { return m_foreColor; }
    void setForeColor(quint32 value);
    // Stored without leading and trailing spaces.
    QString Caption() const { return m_caption; }
    void setCaption(const QString& value);
    bool Autosize() const { return m_autosize; }
    void setAutosize(bool value);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);
    // 0 the default pointer, 99 MouseIcon, other values the usual pointer shapes.
    short MousePointer() const { return m_mousePointer; }
    void setMousePointer(short value);
    QPixmap MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap& value);
    // Drawn under the text from the top left corner.
    QPixmap Picture() const { return m_background; }
    void setPicture(const QPixmap& value);
    QFont Font() const { return font(); }

    // Size in twips.
    int Width() const;
    int Height() const;

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The caption rendered last, and its segments; for hosts and tests.
    const QImage& renderedPicture() const;
    const QList<FormattedText::TextSegment>& lastSegments() const { return m_segments; }

    // Parses, wraps and draws the caption into the kept layers; the setters and resizes call it.
    void Render();

    QPaintEngine* paintEngine() const override;

signals:
    void Click();
    void DoubleClick();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X, Y in twips.
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    // A saved property changed (its key).
    void PropertyChanged(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void markChanged(const QString& key);
    void applyPointer();
    QFont ambientFont() const;

    quint32 m_backColor;
    quint32 m_foreColor;
    QString m_caption;
    bool m_autosize = false;
    bool m_wordWrap = false;
    short m_mousePointer = 0;
    QPixmap m_mouseIcon;
    QPixmap m_background;

    mutable QImage m_picture;
    QList<FormattedText::TextSegment> m_segments;
    quint64 m_segmentsGeneration = 0; // the parse m_segments was copied from
    // The caption as parsed (and wrapped) for what it was parsed with, the text's own colour as a
    // placeholder: a new ForeColor, as every step of a fade sets, needs no parse.
    struct Parsed
    {
        QString caption;
        QFont font;
        bool wordWrap = false;
        int width = 0;
        QList<FormattedText::TextSegment> segments;
        quint64 generation = 0;
    };
    std::optional<Parsed> m_parsed;
    quint64 m_parses = 0;
    // The picture in two layers: what does not change with ForeColor, and the coverage of the text
    // drawn in ForeColor. generation names the parse they were drawn from.
    struct Layers
    {
        quint64 generation = 0;
        QSize size;
        quint32 backColor = 0;
        qint64 backgroundKey = 0;
        QImage fixed;
        QImage text;
        quint64 serial = 0;
    };
    std::optional<Layers> m_layers;
    quint64 m_layerDraws = 0;
    void drawLayers(const QFont& base, int lineHeight);
    // The text's colour in the last render.
    quint32 m_textColour = 0;

    // On an X server, a label whose colour changes on its own (a fade) keeps its layers on the
    // server in a window of its own and has the server tint them: a colour step then sends a few
    // requests instead of the whole picture.
    std::unique_ptr<ServerTint> m_serverTint;
    bool m_serverTintTried = false;
    quint64 m_layersOnServer = 0;
    void startServerTint();
    // Takes the given window for the layers; false, and back to Qt's painting, when it cannot.
    bool attachServerTint(WId window);
    void stopServerTint();
    void showOnServer();
    bool m_rendering = false;
    bool m_readingProperties = false;
    bool m_afterDoubleClick = false;
};
