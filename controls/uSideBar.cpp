/*
 * A side bar of collapsible bars with fixed pixel geometry. It paints into a kept QImage, and
 * paintEvent only copies that image to the screen. Redraw lays out and paints all bars from the
 * top: the title gradient, the caption and the round button, then, for an expanded bar, its panel
 * and the rows shown. It hands out overflow scroll bars from a pool as bars need them. Bars and
 * items report changes through HandleEvent, which repaints either everything or one row and raises
 * Changed. The mouse handlers hit-test with the same geometry, toggle bars and select the item
 * under the pointer.
 */
#include "uSideBar.h"

#include "MouseCodes.h"
#include "PropertyBag.h"
#include "SideBarDrawing.h"
#include "SideBarLookup.h"
#include "SideBarSafeUBound.h"
#include "Twips.h"
#include "WinColor.h"
#include "clsBarItem.h"
#include "clsBarNode.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>

#include <optional>
#include <utility>

using namespace SideBarDrawing;

namespace {

constexpr quint32 DefaultBackColor = 0xE7A27B; // RGB(123, 162, 231)
constexpr int ScrollBarWidth = 17;
// Pictures measure text at 96 dots per inch, so 8.25 points are 11 pixels.
constexpr int DotsPerMeter = 3780;

// The virtual-key code of a key; letters and digits are their upper-case characters.
short keyCode(int key)
{
    // For A to Z and 0 to 9, the Qt key values equal the ASCII upper-case codes, which are also
    // the virtual-key codes.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<short>(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // F1 is 0x70 and the function keys follow in order, so F5 gives 0x74.
        return static_cast<short>(0x70 + (key - Qt::Key_F1));
    }
    struct Pair
    {
        int key;
        short code;
    };
    static constexpr Pair pairs[] = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09}, {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},    {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},
        {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},  {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},     {Qt::Key_Home, 0x24},
        {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},   {Qt::Key_Down, 0x28},
        {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},
    };
    for (const Pair& pair : pairs) {
        if (pair.key == key) {
            return pair.code;
        }
    }
    // A key missing from the table gives 0.
    return 0;
}

// Twips in one unit of a scale mode; the control's own scale (0) is pixels.
double twipsPerUnit(int scaleMode, bool vertical)
{
    switch (scaleMode) {
    case 1:
        return 1.0;
    case 2:
        return 20.0;
    case 4:
        return vertical ? 240.0 : 120.0;
    case 5:
        return 1440.0;
    case 6:
        return 1440.0 / 25.4;
    case 7:
        return 1440.0 / 2.54;
    case 8:
        return 1440.0 / 2540.0;
    default:
        // Every mode not listed, 0 included, counts as screen pixels.
        return vertical ? Twips::TwipsPerPixelY : Twips::TwipsPerPixelX;
    }
}

QColor colour(quint32 value)
{
    return WinColor::toQColor(value);
}

} // namespace

using MouseCodes::buttonCode;
using MouseCodes::shiftCode;

// Paints into the kept picture; nested scopes share the painter of the outermost one.
class uSideBar::PaintScope
{
public:
    // Only the outermost scope opens a painter, after growing the picture to the widget's current
    // size. Inner scopes, such as the DrawItem calls made during Redraw, reuse that painter, so
    // only one painter is ever open on the picture.
    explicit PaintScope(uSideBar* control) : m_control(control)
    {
        if (!control->m_painter) {
            control->ensurePicture();
            m_own.emplace(&control->m_picture);
            m_own->setRenderHint(QPainter::Antialiasing, false);
            m_own->setRenderHint(QPainter::TextAntialiasing, false);
            control->m_painter = &*m_own;
        }
    }
    ~PaintScope()
    {
        // Only the scope that opened the painter ends it and asks for a screen update, so a full
        // Redraw gives one update instead of one per row.
        if (m_own) {
            m_own->end();
            m_control->m_painter = nullptr;
            m_control->update();
        }
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    QPainter& painter() const { return *m_control->m_painter; }

    // The control's current font and foreground colour, for text.
    void useTextState() const
    {
        QFont font = m_control->m_font;
        // Text is drawn without antialiasing, the same hard-edged way as the rest of the picture.
        font.setStyleStrategy(QFont::NoAntialias);
        painter().setFont(font);
        painter().setPen(colour(m_control->m_foreColor));
        painter().setBrush(Qt::NoBrush);
    }

private:
    uSideBar* m_control;
    std::optional<QPainter> m_own;
};

// One overflow scroll bar exists from the start, and FreeScrollBarIndex copies its width for every
// scroll bar it adds later. The picture is also created here, so measuring works before the first
// paint.
uSideBar::uSideBar(QWidget* parent) : QWidget(parent), m_backColor(DefaultBackColor)
{
    m_font = QFont(QStringLiteral("Microsoft Sans Serif"));
    m_font.setPointSizeF(8.25);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    auto* first = new QScrollBar(Qt::Vertical, this);
    first->setObjectName(QStringLiteral("vscOverflow0"));
    first->setFixedWidth(ScrollBarWidth);
    first->setRange(0, 0);
    first->setSingleStep(1);
    first->setPageStep(1);
    first->hide();
    // The handler receives the scroll bar itself so that it can find the bar that uses it.
    connect(first, &QScrollBar::valueChanged, this, [this, first] { vscOverflow_Change(first); });
    m_vscOverflow.append(first);
    ensurePicture();
}

uSideBar::~uSideBar()
{
    // Bars go before the widget's children so that nothing they hold calls back into a half-gone control.
    const QList<clsBarNode*> bars = std::exchange(m_barList, {});
    // The list is emptied before the deletion, so anything reached while the bars are destroyed
    // finds no bars to walk.
    qDeleteAll(bars);
}

clsBarNode* uSideBar::Bar(const QVariant& Index) const
{
    return SideBarLookup::find(m_barList, Index, [](const clsBarNode* bar) { return bar->ItemData(); });
}

int uSideBar::BarCount() const
{
    return SafeUBound(m_barList);
}

void uSideBar::setBackColor(quint32 vNewValue)
{
    m_backColor = vNewValue;
    // Repaints at once; the new colour fills the whole picture.
    Redraw();
}

clsBarNode* uSideBar::AddBar(const QString& key, const QString& Title)
{
    // The bar is set up while its events are still off, so only the final Redraw paints. A new bar
    // starts expanded (state 1) with a bold title font. It is appended before setIndex, so
    // BarCount already gives its index.
    auto* bar = new clsBarNode(this);
    m_barList.append(bar);
    bar->setParent(this);
    bar->setCaption(Title);
    bar->setItemData(key);
    bar->setTag(Title);
    bar->setIndex(BarCount());
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    bar->setTitleFont(font);
    bar->setState(1);
    bar->setInvokeEvents(true);
    Redraw();
    return bar;
}

void uSideBar::RemoveBar(int Index)
{
    // Indexes outside 0 to the upper index do nothing.
    if (Index < BarStartIndex() || Index > BarCount()) {
        return;
    }
    clsBarNode* removed = m_barList.takeAt(Index);
    // The bars after the removed one move up by one. Their index field is written directly, so no
    // events go out.
    for (int j = Index; j <= BarCount(); ++j) {
        m_barList.at(j)->m_index = j;
    }
    // A removed bar and its items tell this control nothing more, and show nothing on it.
    removed->m_parent = nullptr;
    removed->hideHostedControls();
    // No bar uses the removed bar's scroll bar any more: free it.
    if (removed->ScrollControl) {
        removed->ScrollControl->hide();
        // FreeScrollBarIndex treats any hidden scroll bar as free, so hiding this one returns it
        // to the pool.
        removed->ScrollControl = nullptr;
    }
    Redraw();
    removed->deleteLater();
}

void uSideBar::SelectSingleItem(int BarIndex, int ItemIndex)
{
    clsBarNode* bar = Bar(BarIndex);
    clsBarItem* item = bar ? bar->Item(ItemIndex) : nullptr;
    // An item that is already selected sends nothing, so moving the mouse across one row does not
    // deselect and reselect it each time.
    if (!item || item->Selected()) {
        return;
    }
    // DeselectAllItems raises change events, and their handlers may delete the item; the guard
    // turns null if that happens.
    QPointer<clsBarItem> guard(item);
    DeselectAllItems();
    if (guard) {
        guard->setSelected(true);
    }
}

void uSideBar::DeselectAllItems()
{
    // Walk by index: handlers of the notifications may change the bars.
    for (int b = 0; b <= BarCount(); ++b) {
        m_barList.at(b)->DeselectItems();
    }
}

void uSideBar::Redraw()
{
    if (IgnoreRedraw) {
        return;
    }
    bool cancel = false;
    // A handler of Redrawing can set cancel to keep the current picture.
    emit Redrawing(cancel);
    if (cancel) {
        return;
    }
    {
        PaintScope scope(this);
        QPainter& p = scope.painter();
        // The first title starts 13 pixels down. Each bar then takes 38 pixels (its 23-pixel title
        // plus 15 of gap), and an expanded bar also takes its panel height.
        int y = 13;
        p.save();
        // Source mode writes the background colour as it is over the whole picture, including the
        // area beyond the widget's current size.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(m_picture.rect(), colour(m_backColor));
        p.restore();
        for (int b = 0; b <= BarCount(); ++b) {
            clsBarNode* bar = m_barList.at(b);
            // The bar under the pointer gets its hover title colour; the mouse handlers set
            // m_barSelected.
            m_foreColor = bar->Index() == m_barSelected ? bar->TitleForeColorOver() : bar->TitleForeColor();
            const QFont title = bar->TitleFont();
            // Only the face, style and size of the title font are copied into the control font,
            // which DrawItem later changes for each row. A font given in pixels keeps its pixel
            // size.
            m_font.setBold(title.bold());
            m_font.setItalic(title.italic());
            m_font.setFamily(title.family());
            if (title.pointSizeF() > 0) {
                m_font.setPointSizeF(title.pointSizeF());
            } else {
                m_font.setPixelSize(title.pixelSize());
            }
            m_font.setUnderline(title.underline());

            // The title band is 185 pixels wide from x 3, with corners cut by 3 pixels, and the
            // caption starts at x 11. The round button sits near the right end, with a glyph that
            // shows the bar's state.
            DrawGradient(p, 3, y, 185, 23, 3, bar->TitleBackColorLight(), bar->TitleBackColorDark());
            scope.useTextState();
            DrawTextRect(p, bar->Caption(), 11, y, 179, 23, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER);
            DrawButton(p, 164, y + 2, 20, 20, bar->ButtonBorder(), bar->ButtonFace(), bar->ButtonShadow());
            scope.useTextState();
            const QString glyph = bar->State() == 0 ? QStringLiteral("\u00AB") : QStringLiteral("\u00BB");
            DrawTextRect(p, glyph, 164, y, 19, 19, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER | DT_CENTER);

            // Height starts at 20 and grows by each counted row plus 2. For example, three rows 15
            // pixels high give 20 + 3 * 17 = 71, and the scroll bar is later sized to 71 - 20 =
            // 51.
            bar->Height = 20;
            const int firstRowTop = y + 33;
            // For example, MaxItems 4 with upper index 6 (seven items) overflows and gets the
            // scroll range 0 to 2. A collapsed or unlimited bar never needs a scroll bar.
            const bool overflows = bar->State() == 1 && bar->MaxItems() >= 1 && bar->ItemCount() > bar->MaxItems();
            if (!overflows) {
                if (bar->ScrollControl) {
                    bar->ScrollControl->hide();
                    bar->ScrollControl = nullptr;
                }
            } else if (!bar->ScrollControl) {
                // Takes the first hidden scroll bar from the pool and adds a new one when all are
                // in use.
                QScrollBar* element = m_vscOverflow.at(FreeScrollBarIndex());
                // A kept position outside 0 to the upper index is reset to 0 before it reaches the
                // scroll bar.
                if (bar->ScrollValue < 0 || bar->ScrollValue > bar->ItemCount()) {
                    bar->ScrollValue = 0;
                }
                // Setting up the scroll bar reports a change; that must not paint again.
                const bool before = IgnoreRedraw;
                IgnoreRedraw = true;
                // With the 17-pixel width, the scroll bar's left edge is at x 161 and its top at
                // the first row.
                element->move(178 - m_vscOverflow.last()->width(), element->y());
                element->move(element->x(), firstRowTop);
                element->setMaximum(bar->ItemCount() - bar->MaxItems());
                element->setValue(bar->ScrollValue);
                element->show();
                IgnoreRedraw = before;
                bar->ScrollControl = element;
            } else {
                bar->ScrollControl->move(bar->ScrollControl->x(), firstRowTop);
                // Items added or removed while the bar overflows change its range: without this the
                // last items could never be scrolled into view. A clamped position is taken over
                // quietly, in the middle of a paint.
                const QSignalBlocker quiet(bar->ScrollControl.data());
                bar->ScrollControl->setMaximum(bar->ItemCount() - bar->MaxItems());
                bar->ScrollValue = bar->ScrollControl->value();
            }

            // The panel height is measured from the first row, not from the scroll position. With
            // a scroll bar, measuring stops after MaxItems + 1 rows, so the panel keeps one height
            // while the user scrolls.
            for (int j = 0; j <= bar->ItemCount(); ++j) {
                if (bar->ScrollControl && j > bar->MaxItems()) {
                    bar->ScrollControl->resize(bar->ScrollControl->width(), bar->Height - 20);
                    break;
                }
                bar->Height += bar->Item(j)->Height() + 2;
            }

            // In a collapsed bar, hosted widgets are hidden so that they do not stay on top of the
            // bars below, and y advances by the title only.
            if (bar->State() != 1) {
                for (int j = 0; j <= bar->ItemCount(); ++j) {
                    clsBarItem* item = bar->Item(j);
                    if (item->ClassMember() == clsBarItem::HostedControl && item->Control()) {
                        item->Control()->hide();
                    }
                }
                y += 38;
                continue;
            }

            // The panel runs from the bottom of the title to Height below it, with a one-pixel
            // frame in the line colour.
            const QRect panel(QPoint(3, y + 23), QPoint(188, y + 23 + bar->Height));
            p.fillRect(panel, colour(bar->BackColor()));
            const QColor line = colour(bar->LineColor());
            p.fillRect(QRect(panel.left(), panel.top(), panel.width(), 1), line);
            p.fillRect(QRect(panel.left(), panel.bottom(), panel.width(), 1), line);
            p.fillRect(QRect(panel.left(), panel.top(), 1, panel.height()), line);
            p.fillRect(QRect(panel.right(), panel.top(), 1, panel.height()), line);

            const int first = bar->firstShownRow();
            const int last = bar->lastShownRow();
            int rowTop = firstRowTop;
            // DrawItem advances rowTop; the loop also stops at the upper index, because the last
            // shown row may pass the last item.
            for (int j = first; j <= last && j <= bar->ItemCount(); ++j) {
                DrawItem(bar->Item(j), rowTop, false);
            }
            y += bar->Height + 38;
        }
    }
    // Raised after the scope has ended the painter and asked for an update, so a handler can paint
    // again.
    emit Redrawed();
}

void uSideBar::HandleEvent(int eCode, const QVariantList& eParamenters)
{
    // A missing parameter gives an invalid QVariant, which toInt reads as 0.
    const auto value = [&eParamenters](int i) { return i < eParamenters.size() ? eParamenters.at(i) : QVariant(); };
    switch (eCode) {
    // The codes match the senders: 0 before and 1 after a bar property is set, 2 for an added
    // item, 3 for a removed item and 4 for a changed item property.
    case 0:
        emit Changing();
        break;
    case 1: {
        Redraw();
        emit Changed(QStringLiteral("BarChanged"), Bar(value(0).toInt()), QString());
        break;
    }
    case 2: {
        clsBarNode* bar = Bar(value(0).toInt());
        clsBarItem* item = bar ? bar->Item(value(1).toInt()) : nullptr;
        // An added hosted-control item is neither painted nor reported here; its widget appears
        // once Control is set, which is handled under code 4.
        if (!item || item->ClassMember() == clsBarItem::HostedControl) {
            return;
        }
        Redraw();
        emit Changed(QStringLiteral("ItemAdded"), item, QString());
        break;
    }
    case 3: {
        Redraw();
        // The removed item is passed as the sender gave it, because it can no longer be looked up
        // in its bar.
        emit Changed(QStringLiteral("ItemRemoved"), value(1).value<QObject*>(), QString());
        break;
    }
    case 4: {
        auto* item = qobject_cast<clsBarItem*>(value(0).value<QObject*>());
        const QString name = value(1).toString();
        // Changes to ItemData and Tag draw nothing and raise no Changed event.
        if (!item || name == QLatin1String("ItemData") || name == QLatin1String("Tag")) {
            return;
        }
        // A new widget can change the row height, so the whole control is repainted, but only when
        // a widget is set.
        if (name == QLatin1String("Control")) {
            if (item->Control()) {
                Redraw();
            }
        } else {
            // Any other property repaints only its own row, in place.
            repaintItem(item);
        }
        emit Changed(QStringLiteral("ItemChanged"), item, name);
        break;
    }
    default:
        break;
    }
}

// Adds up the bars above this one as Redraw lays them out, without the 13-pixel top margin. The
// first bar gives 0, and the second gives 38 plus the first bar's panel height when that bar is
// expanded. The heights come from the last paint.
int uSideBar::BarPositionY(int lIndex) const
{
    int y = 0;
    for (int b = 0; b < lIndex && b <= BarCount(); ++b) {
        const clsBarNode* bar = m_barList.at(b);
        y += 38 + (bar->State() == 1 ? bar->Height : 0);
    }
    return y;
}

QFontMetricsF uSideBar::metrics() const
{
    // Measured against the picture rather than the screen, so the sizes match the text as it is
    // painted.
    return QFontMetricsF(m_font, &m_picture);
}

float uSideBar::TextHeight(const QString& Str) const
{
    // Each line break adds a line, so "a\nb" is two lines high.
    const qsizetype lines = Str.count(QLatin1Char('\n')) + 1;
    return static_cast<float>(lines * metrics().height());
}

float uSideBar::TextWidth(const QString& Str) const
{
    const QFontMetricsF fm = metrics();
    qreal widest = 0;
    for (const QString& line : Str.split(QLatin1Char('\n'))) {
        // The width is that of the widest line.
        widest = std::max(widest, fm.horizontalAdvance(line));
    }
    return static_cast<float>(widest);
}

float uSideBar::ScaleX(float Width, int FromScale, int ToScale) const
{
    // Converts by multiplying by the source mode's twips per unit and dividing by the target
    // mode's. From mode 2 to mode 1, for example, 3 units become 60.
    return static_cast<float>(Width * twipsPerUnit(FromScale, false) / twipsPerUnit(ToScale, false));
}

float uSideBar::ScaleY(float Height, int FromScale, int ToScale) const
{
    return static_cast<float>(Height * twipsPerUnit(FromScale, true) / twipsPerUnit(ToScale, true));
}

void uSideBar::ReadProperties(const PropertyBag& PropBag)
{
    // A missing entry gives the default back colour.
    m_backColor =
        static_cast<quint32>(PropBag.ReadProperty(QStringLiteral("BackColor"), DefaultBackColor).toLongLong());
}

void uSideBar::WriteProperties(PropertyBag& PropBag) const
{
    PropBag.WriteProperty(QStringLiteral("BackColor"), m_backColor, DefaultBackColor);
}

int uSideBar::BarFromPoint(float X, float Y) const
{
    // Only the columns of the title band count: X must lie strictly between 3 and 188.
    if (X <= 3 || X >= 188 || m_barList.isEmpty()) {
        return -1;
    }
    float top = 13;
    for (int b = 0; b <= BarCount(); ++b) {
        const clsBarNode* bar = m_barList.at(b);
        // The test uses open bounds, so with the first title at 13, only 13 < Y < 36 hits it.
        if (top < Y && Y < top + 23) {
            return b;
        }
        // Advances the same way Redraw does, using the panel heights of the last paint.
        top += 38 + (bar->State() == 1 ? bar->Height : 0);
    }
    return -1;
}

clsBarItem* uSideBar::ItemFromPoint(float X, float Y)
{
    // Rows are hit only strictly between x 13 and 188.
    if (X > 13 && X < 188) {
        for (int b = 0; b <= BarCount(); ++b) {
            clsBarNode* bar = m_barList.at(b);
            float top = BarPositionY(b) + 43;
            // Only expanded bars are searched, and only when Y lies within their panel height.
            if (bar->State() != 1 || !(top < Y && Y < top + bar->Height)) {
                continue;
            }
            if (bar->ItemCount() < 0) {
                DeselectAllItems();
                return nullptr;
            }
            const int first = bar->firstShownRow();
            const int last = bar->lastShownRow();
            for (int j = first; j <= last && j <= bar->ItemCount(); ++j) {
                clsBarItem* item = bar->Item(j);
                const int height = item->Height();
                // Plain-text rows and rows with CanClick off are never hit. The row's own height
                // counts, but the 2-pixel gap below it does not.
                if (0 < Y - top && Y - top < height && item->CanClick() &&
                    item->ClassMember() != clsBarItem::PlainText) {
                    // SelectSingleItem raises events whose handlers may delete the item, and the
                    // guard returns null in that case.
                    QPointer<clsBarItem> hit(item);
                    SelectSingleItem(b, j);
                    setCursor(Qt::PointingHandCursor);
                    return hit;
                }
                top += height + 2;
            }
        }
    }
    // A point that is on no clickable row clears the cursor and every selection, which is how
    // hover highlighting ends.
    unsetCursor();
    DeselectAllItems();
    return nullptr;
}

int uSideBar::FreeScrollBarIndex()
{
    for (int i = 0; i < m_vscOverflow.size(); ++i) {
        if (m_vscOverflow.at(i)->isHidden()) {
            return i;
        }
    }
    auto* element = new QScrollBar(Qt::Vertical, this);
    element->setObjectName(QStringLiteral("vscOverflow%1").arg(m_vscOverflow.size()));
    // A new scroll bar copies its width from the first one, which Redraw also reads from the pool
    // when it places the scroll bars.
    element->setFixedWidth(m_vscOverflow.first()->width());
    element->setRange(0, 0);
    element->setSingleStep(1);
    element->setPageStep(1);
    element->hide();
    connect(element, &QScrollBar::valueChanged, this, [this, element] { vscOverflow_Change(element); });
    m_vscOverflow.append(element);
    return static_cast<int>(m_vscOverflow.size()) - 1;
}

void uSideBar::vscOverflow_Change(QScrollBar* element)
{
    for (int b = 0; b <= BarCount(); ++b) {
        clsBarNode* bar = m_barList.at(b);
        // The bar that uses this scroll bar drops its hover selection, because its rows have
        // moved, and keeps the new position for later paints.
        if (bar->ScrollControl == element) {
            bar->DeselectItems();
            bar->ScrollValue = element->value();
        }
    }
    Redraw();
}

void uSideBar::DrawItem(clsBarItem* item, int& Y, bool erase)
{
    PaintScope scope(this);
    QPainter& p = scope.painter();
    // Text starts at x 13, or 5 pixels to the right of an icon.
    int x = 13;
    m_font.setBold(item->Bold());
    // Only a selected link shows hover, with the over colour and an underline.
    const bool over = item->ClassMember() == clsBarItem::Link && item->Selected();
    m_foreColor = over ? item->TextColorOver() : item->TextColor();
    m_font.setUnderline(over);
    const int height = item->Height();
    if (erase) {
        const clsBarNode* bar = item->Parent();
        // Clears the row in the bar's back colour, from x 13 to 187 less the spacing; the
        // two-corner QRect includes both of its end rows.
        p.fillRect(QRect(QPoint(13, Y), QPoint(187 - item->SpacingAfter(), Y + height)),
                   colour(bar ? bar->BackColor() : m_backColor));
    }
    const QPixmap icon = item->IconHandle();
    if (!icon.isNull()) {
        p.drawPixmap(13, Y, icon);
        x = 13 + icon.width() + 5;
    }
    switch (item->ClassMember()) {
    case clsBarItem::Link:
    case clsBarItem::PlainText:
        scope.useTextState();
        // The text box is 175 pixels less the spacing, and the text is word-wrapped inside it.
        DrawTextRect(p, item->Text(), x, Y, 175 - item->SpacingAfter(), height, DT_WORDBREAK | DT_VCENTER);
        break;
    case clsBarItem::HostedControl:
        if (QWidget* control = item->Control()) {
            control->move(x, Y);
            control->show();
        }
        break;
    default:
        break;
    }
    // Moves Y to the next row, past this row's height and a 2-pixel gap.
    Y += height + 2;
}

bool uSideBar::isRowShown(const clsBarItem* item) const
{
    const clsBarNode* bar = item->Parent();
    // The item must still sit at the place its indexes name, in a bar of this control; a removed
    // item fails this check.
    if (!bar || bar->Parent() != this || Bar(bar->Index()) != bar || bar->Item(item->Index()) != item) {
        return false;
    }
    if (bar->State() != 1) {
        return false;
    }
    // Uses the same row range that Redraw paints.
    return item->Index() >= bar->firstShownRow() && item->Index() <= bar->lastShownRow();
}

void uSideBar::repaintItem(clsBarItem* item)
{
    // A row that the last paint did not show (collapsed bar, scrolled out) is not drawn: it would
    // land on the panel of the next bar or below the rows shown.
    if (!isRowShown(item)) {
        return;
    }
    int y = item->Parent()->ItemPositionY(item->Index());
    // Erasing first clears the old text, so a shorter text leaves no remains.
    DrawItem(item, y, true);
}

void uSideBar::ensurePicture()
{
    // The picture only ever grows, to at least the widget's size and the primary screen's size.
    QSize wanted = size().expandedTo(m_picture.size());
    // Like a form's kept picture, it covers the screen so that a later resize shows no gaps.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        wanted = wanted.expandedTo(screen->size());
    }
    if (!m_picture.isNull() && wanted == m_picture.size()) {
        return;
    }
    QImage grown(wanted, QImage::Format_RGB32);
    grown.setDotsPerMeterX(DotsPerMeter);
    grown.setDotsPerMeterY(DotsPerMeter);
    // New areas get the back colour, and the old content is copied in at the top left.
    grown.fill(colour(m_backColor));
    if (!m_picture.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_picture);
    }
    m_picture = grown;
}

void uSideBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Only the area that needs repainting is copied from the picture.
    p.drawImage(event->rect(), m_picture, event->rect());
}

void uSideBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture is not replaced while a painter is open on it; the next PaintScope grows it
    // instead.
    if (!m_painter) {
        ensurePicture();
    }
}

void uSideBar::mousePressEvent(QMouseEvent* event)
{
    const float X = static_cast<float>(event->position().x());
    const float Y = static_cast<float>(event->position().y());
    // MouseDown is raised before any selection or bar state changes.
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), X, Y);
    m_barSelected = BarFromPoint(X, Y);
    // The bar is read before the item lookup tells the host anything: its handlers may remove bars.
    QPointer<clsBarNode> bar = m_barSelected >= 0 ? m_barList.at(m_barSelected) : nullptr;
    QPointer<clsBarItem> item = ItemFromPoint(X, Y);
    const auto stillHere = [this](clsBarNode* node) { return node && node->Parent() == this; };
    if (bar) {
        if (stillHere(bar)) {
            // Toggles the bar between expanded and collapsed; the events from setState repaint the
            // control.
            bar->setState(bar->State() == 1 ? 0 : 1);
        }
        // Checked again, because the handlers reached through setState may have removed the bar.
        if (stillHere(bar)) {
            emit Click(bar);
        }
    } else if (item && stillHere(item->Parent()) && item->Parent()->Item(item->Index()) == item) {
        emit Click(item);
    }
}

void uSideBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Not passed on: the base class would take it as a press, folding the bar back or switching
    // to the page a second time.
    event->accept();
}

void uSideBar::mouseMoveEvent(QMouseEvent* event)
{
    const float X = static_cast<float>(event->position().x());
    const float Y = static_cast<float>(event->position().y());
    // A move reports every button held down, not a single button.
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), X, Y);
    const int before = m_barSelected;
    m_barSelected = BarFromPoint(X, Y);
    ItemFromPoint(X, Y);
    // The titles are repainted only when the hovered bar changes; item hover repaints through the
    // setSelected events.
    if (m_barSelected != before) {
        Redraw();
    }
}

void uSideBar::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), static_cast<float>(event->position().x()),
                 static_cast<float>(event->position().y()));
}

void uSideBar::keyPressEvent(QKeyEvent* event)
{
    // The key is reported with its virtual-key code, or 0 for a key without one.
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    // The control uses no key itself: Enter, Escape and the rest reach its window's buttons.
    event->ignore();
}

void uSideBar::keyReleaseEvent(QKeyEvent* event)
{
    // A held key comes with a release before each repeated press; the key is still down.
    event->ignore();
    if (event->isAutoRepeat()) {
        return;
    }
    // Only the real release is reported, once per key stroke.
    emit KeyUp(keyCode(event->key()), shiftCode(event->modifiers()));
}
