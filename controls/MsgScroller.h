#pragma once

#include "MarqueeLayout.h"
#include "ScrollTick.h"
#include "cMessageData.h"

#include <QHash>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QStaticText>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class PropertyBag;
class ServerFrame;

// A marquee line: one endless row of coloured text items with a separator between them. While it
// scrolls, a timer moves the text left by ScrollSpeed pixels per tick and the first item follows
// the last; the left button drags a scrolling line sideways. Positions count from 1.
//
// Host notes: the font is the widget's font (setFont() counts as setting Font). Enabled is a saved
// flag with no effect; it hides QWidget::setEnabled on purpose. A new control starts with the saved
// defaults; a control built from saved properties gets ReadProperties() and stays still until its
// first list change, Scroll, AutoScroll, Seperator, Font, Refresh or resize.
class MsgScroller : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(short BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(short ScrollInterval READ ScrollInterval WRITE setScrollInterval)
    Q_PROPERTY(short ScrollSpeed READ ScrollSpeed WRITE setScrollSpeed)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QString Seperator READ Seperator WRITE setSeperator)
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE setAutoScroll)
    Q_PROPERTY(bool Scroll READ Scroll WRITE setScroll)
    Q_PROPERTY(bool AllowPan READ AllowPan WRITE setAllowPan)

public:
    explicit MsgScroller(QWidget* parent = nullptr);
    ~MsgScroller() override;

    // 0 no border, 1 a single line.
    short BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(short value);
    // Windows colour values (system colours allowed).
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 value);
    quint32 ForeColor() const { return m_foreColor; }
    void setForeColor(quint32 value);
    short ScrollInterval() const { return m_scrollInterval; }
    void setScrollInterval(short milliseconds);
    // Pixels per tick; values below 1 are ignored.
    short ScrollSpeed() const { return m_scrollSpeed; }
    void setScrollSpeed(short pixels);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool value);
    QString Seperator() const { return m_seperator; }
    void setSeperator(const QString& value);
    // Scroll only while the items are wider than the line.
    bool AutoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool value);
    // Scroll whatever the width; not saved.
    bool Scroll() const { return m_scroll; }
    void setScroll(bool value);
    bool AllowPan() const { return m_allowPan; }
    void setAllowPan(bool value);
    QFont Font() const { return font(); }

    // Index: an integer position or a String key; anything else, or no such item, does nothing.
    Q_INVOKABLE QVariant ItemData(const QVariant& Index) const;
    Q_INVOKABLE void setItemData(const QVariant& Index, const QVariant& value);
    // cMessageData::LineColour draws the item in ForeColor.
    Q_INVOKABLE quint32 ItemColor(const QVariant& Index) const;
    Q_INVOKABLE void setItemColor(const QVariant& Index, quint32 colour);
    Q_INVOKABLE QString List(const QVariant& Index) const;
    Q_INVOKABLE void setList(const QVariant& Index, const QString& text);

    Q_INVOKABLE void Refresh();
    // Pauses or resumes a scrolling line; nothing during a pan.
    Q_INVOKABLE QVariant ToggleScroll();
    // A blank text, a key already used (in any case) or an Index past the end adds nothing.
    // Index >= 1 inserts before that item; 0 appends. A key of spaces adds the item without a key.
    Q_INVOKABLE void AddItem(const QString& Text, const QString& key = QString(), int Index = 0);
    // First item whose text, respectively item data, equals the upper-cased argument; 0 for none.
    Q_INVOKABLE int FindItem(const QString& Text) const;
    Q_INVOKABLE int FindPosition(const QString& key) const;
    Q_INVOKABLE bool FindKey(const QString& key) const;
    Q_INVOKABLE void RemoveItem(const QVariant& Index);
    Q_INVOKABLE int ListCount() const { return int(m_items.size()); }
    Q_INVOKABLE void Clear();

    // The saved property set: ten keys, each with its default.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // State of the line, for hosts and tests.
    bool Scrolling() const { return m_scrolling; }
    bool Panning() const { return m_panning; }
    int Offset() const { return m_offset; }
    bool ScrollTimerRuns() const { return m_timerEnabled; }
    int HotItem() const { return m_hotItem; }
    QString SeparatorText() const { return m_separatorText; }
    int SeparatorWidth() const { return m_separatorWidth; }
    int TotalWidth() const { return m_totalWidth; }
    const cMessageData* item(int position) const;
    // What the last paint drew, in client pixels.
    const MarqueeLayout::Frame& lastFrame() const { return m_frame; }
    int HitTest(int x, int y) const { return MarqueeLayout::HitTest(m_frame, x, y); }

signals:
    void HotSpotClick(int Msg);
    void HotSpotMove(int Msg);
    void Click();
    void DblClick();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X, Y in client pixels.
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    // A saved property changed (its key).
    void PropertyChanged(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    QPaintEngine* paintEngine() const override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private slots:
    void tmrScroll_Timer();

private:
    friend class ScrollTick;
    struct Entry
    {
        QString key; // empty: no key
        cMessageData data;
    };

    void markChanged(const QString& key);
    int positionOf(const QVariant& index) const; // 0-based, -1 for none
    int positionOfKey(const QString& key) const;
    void MeasureMessages();
    // One item changed, came or went: measures only what changed when the font and separator are
    // those of the last measuring, else everything. position: 0-based, the first one affected.
    void MeasureChanged(int position, bool measureItem);
    void measureItem(int position);
    void placeFrom(int position);
    void UpdateScrolling();
    void UpdateScrollingMeasured();
    void rebuildKeyIndex();
    // shiftedLeft: pixels the text moved left since the last paint, when nothing else changed.
    void DrawMessages(int shiftedLeft = 0);
    // Lays m_frame out anew for the current offset and size.
    void layoutFrame();
    const QPen& penFor(const QColor& colour);
    // Paints the part exposed (in the widget's coordinates) of the line as it stands.
    void paintFrame(QPainter& painter, const QRect& exposed);
    // On X a scrolling line keeps its picture on the server (see startServerFrame).
    void startServerFrame();
    bool attachServerFrame(WId window);
    void stopServerFrame();
    // Makes the server's frame follow the line's window and size; false when the frame is gone.
    bool serverFrameReady();
    // Draws area of the line into the server's frame, the whole line until it has been drawn
    // whole once; the area drawn.
    QRect drawOnServer(QRect area);
    // Moves the row dx pixels on the server and draws only the uncovered strip.
    void scrollOnServer(const QRect& row, int dx);
    QSize clientSize() const;
    void startTimerUnlessRunning();
    void stopTimer();
    void setTimerRunning(bool run);
    // Onto the tick of the window the line is in now.
    void followWindow();

    QList<Entry> m_items;
    QList<MarqueeLayout::ItemMetrics> m_metrics;
    // Laid out once per measuring, so a tick only blits glyphs.
    QList<QStaticText> m_itemTexts;
    QStaticText m_separatorStatic;
    // What the measurements above were taken with.
    std::optional<QFont> m_measuredFont;
    QString m_measuredSeperator;
    // Case-folded key to position; rebuilt after a change that moves positions.
    QHash<QString, int> m_keyIndex;
    bool m_keyIndexValid = true;
    short m_borderStyle = 1;
    quint32 m_backColor;
    quint32 m_foreColor;
    short m_scrollInterval = 120;
    short m_scrollSpeed = 3;
    bool m_enabled = false;
    QString m_seperator;
    bool m_autoScroll = false;
    bool m_scroll = false;
    bool m_allowPan = true;

    QString m_separatorText;
    int m_separatorWidth = 0;
    int m_totalWidth = 0;
    int m_textHeight = 0;
    int m_offset = 0;
    bool m_scrolling = false;
    bool m_panning = false;
    float m_panStartX = 0;
    int m_panStartOffset = 0;
    bool m_timerWasEnabled = false;
    int m_hotItem = -1;
    bool m_afterDoubleClick = false;
    bool m_readingProperties = false;

    // The window's tick for ScrollInterval while the line runs; none while it stands still.
    QPointer<ScrollTick> m_tick;
    bool m_timerEnabled = false; // an interval of 0 counts as running but never fires
    MarqueeLayout::Frame m_frame;
    bool m_frameStale = true;     // the list changed since the last layout
    bool m_pictureChanged = true; // more than the offset changed since the last paint
    // The colour the bands were last fully painted in; a new BackColor repaints them at the next paint.
    std::optional<quint32> m_bandsBackColor;
    // Pens by colour, so a paint makes none.
    QList<std::pair<QRgb, QPen>> m_pens;
    std::unique_ptr<ServerFrame> m_serverFrame;
    bool m_serverFrameTried = false;
    bool m_serverFrameWhole = false; // the frame holds the whole line as last painted
    QImage m_serverStrip;            // the strip a tick draws, kept from tick to tick
    // Painting on the strip from tick to tick, so a tick makes no painter, state or font.
    // Declared after the strip: it ends before the strip goes.
    QPainter m_stripPainter;
};
