#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

#include <memory>

class PropertyBag;
class clsBarItem;
class clsBarNode;

// A vertical stack of bars, each with a gradient title band that expands or collapses it and a
// panel of items. Bars and items report every change through HandleEvent; the control repaints
// what changed into its kept picture and raises Changing and Changed. Coordinates are pixels.
class uSideBar : public QWidget
{
    Q_OBJECT

public:
    explicit uSideBar(QWidget* parent = nullptr);
    ~uSideBar() override;

    // Suppresses Redraw while true.
    bool IgnoreRedraw = false;

    // A number (or a text that reads as one) is an index, anything else a key compared without
    // regard to case with the bars' ItemData. Nothing found gives nullptr.
    clsBarNode* Bar(const QVariant& Index) const;
    bool BarExists(const QVariant& Index) const { return Bar(Index) != nullptr; }
    // The upper index of the bars, not a count: -1 without bars.
    int BarCount() const;
    int BarStartIndex() const { return 0; }
    // The bar whose title band was under the mouse at the last move or press, or -1.
    int BarSelected() const { return m_barSelected; }
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 vNewValue);

    clsBarNode* AddBar(const QString& key = {}, const QString& Title = {});
    void RemoveBar(int Index);
    void SelectSingleItem(int BarIndex, int ItemIndex);
    void DeselectAllItems();
    // Lays out and paints every bar.
    void Redraw();
    // The notification entry of bars and items: 0 before and 1 after a bar property changed
    // (bar index), 2 item added (bar index, item index), 3 item removed (bar index, the item),
    // 4 item property changed (the item, the property name).
    void HandleEvent(int eCode, const QVariantList& eParamenters);
    // A bar's top without the top margin.
    int BarPositionY(int lIndex) const;
    // Text measures in the current font, in pixels.
    float TextHeight(const QString& Str) const;
    float TextWidth(const QString& Str) const;
    // Unit conversion between scale modes (0 user = pixels, 1 twips, 2 points, 3 pixels,
    // 4 characters, 5 inches, 6 millimetres, 7 centimetres, 8 HIMETRIC).
    float ScaleX(float Width, int FromScale = 8, int ToScale = 3) const;
    float ScaleY(float Height, int FromScale = 8, int ToScale = 3) const;

    // The saved property set: the background colour under "BackColor".
    void ReadProperties(const PropertyBag& PropBag);
    void WriteProperties(PropertyBag& PropBag) const;

    // The kept picture every paint draws into; window repaints show it.
    const QImage& picture() const { return m_picture; }
    // The overflow scroll bars, shown or hidden; all equally wide.
    const QList<QScrollBar*>& overflowScrollBars() const { return m_vscOverflow; }

signals:
    void Click(QObject* ClickedObject);
    void Redrawed();
    // Emitted at the start of a paint; a handler that sets Cancel skips it. Connect it directly
    // (the default for receivers on this thread): Cancel is read back after the emit.
    void Redrawing(bool& Cancel);
    void Changing();
    void Changed(const QString& ChangeString, QObject* ChangedObject, const QString& ExtraInfo);
    // Button: 1 left, 2 right, 4 middle; Shift: 1 shift, 2 control, 4 alt.
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    // KeyCode: the key's virtual-key code.
    void KeyDown(short KeyCode, short Shift);
    void KeyUp(short KeyCode, short Shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double-click is nothing: one press per double-click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class clsBarItem;

    class PaintScope;

    int BarFromPoint(float X, float Y) const;
    clsBarItem* ItemFromPoint(float X, float Y);
    int FreeScrollBarIndex();
    void vscOverflow_Change(QScrollBar* element);
    void DrawItem(clsBarItem* item, int& Y, bool erase);
    void repaintItem(clsBarItem* item);
    bool isRowShown(const clsBarItem* item) const;
    void ensurePicture();
    QFontMetricsF metrics() const;

    QList<clsBarNode*> m_barList;
    int m_barSelected = -1;
    quint32 m_backColor;
    QList<QScrollBar*> m_vscOverflow;
    QImage m_picture;
    QFont m_font;
    quint32 m_foreColor = 0;
    QPainter* m_painter = nullptr;
};
