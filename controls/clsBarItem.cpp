/*
 * Stores the properties of one row of a bar and reports each real change to the side bar that owns
 * the row's bar. Most setters go through assign, which compares the old and new values with the
 * same() overloads and, only when they differ, stores the value and calls notify. notify sends
 * event code 4 with the item and the property name. Height and Width measure the row with the side
 * bar's current font, so both give 0 for an item that is not in a bar of a side bar.
 */
#include "clsBarItem.h"

#include "clsBarNode.h"
#include "uSideBar.h"

#include <algorithm>
#include <cmath>

namespace {

template <typename T>
bool same(const T& a, const T& b)
{
    return a == b;
}

// Pixmaps compare by cache key. A copy counts as the same pixmap, while a separate pixmap with
// equal pixels counts as a change.
bool same(const QPixmap& a, const QPixmap& b)
{
    return a.cacheKey() == b.cacheKey();
}

// The types must match as well, so a value of another type always counts as a change, even where
// QVariant alone would call the two values equal.
bool same(const QVariant& a, const QVariant& b)
{
    return a.typeId() == b.typeId() && a == b;
}

int whole(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

clsBarItem::clsBarItem(QObject* owner) : QObject(owner) {}

template <typename T>
void clsBarItem::assign(T& field, const T& value, const char* name)
{
    if (same(field, value)) {
        return;
    }
    field = value;
    notify(name);
}

void clsBarItem::notify(const char* name)
{
    // AddItem turns events on only after it has set up the item, so that setup is silent.
    // RemoveItem clears the bar, so a removed item reports nothing.
    if (!m_invokeEvents || !m_parent) {
        return;
    }
    if (uSideBar* control = m_parent->Parent()) {
        control->HandleEvent(4, {QVariant::fromValue<QObject*>(this), QString::fromLatin1(name)});
    }
}

void clsBarItem::setIndex(int lIndex)
{
    assign(m_index, lIndex, "Index");
}

void clsBarItem::setText(const QString& sText)
{
    assign(m_text, sText, "Text");
}

void clsBarItem::setTag(const QString& sTag)
{
    assign(m_tag, sTag, "Tag");
}

void clsBarItem::setBold(bool bBold)
{
    assign(m_bold, bBold, "Bold");
}

void clsBarItem::setControl(QWidget* vControl)
{
    if (m_control == vControl) {
        return;
    }
    m_control = vControl;
    notify("Control");
}

void clsBarItem::setParent(clsBarNode* lParent)
{
    if (m_parent == lParent) {
        return;
    }
    m_parent = lParent;
    notify("Parent");
}

void clsBarItem::setItemData(const QVariant& lItemData)
{
    assign(m_itemData, lItemData, "ItemData");
}

void clsBarItem::setCanClick(bool bCanClick)
{
    assign(m_canClick, bCanClick, "CanClick");
}

void clsBarItem::setSpacingAfter(int lSpacingAfter)
{
    assign(m_spacingAfter, lSpacingAfter, "SpacingAfter");
}

void clsBarItem::setIconHandle(const QPixmap& lIconHandle)
{
    assign(m_iconHandle, lIconHandle, "IconHandle");
}

void clsBarItem::setToolTipText(const QString& sToolTipText)
{
    assign(m_toolTipText, sToolTipText, "ToolTipText");
}

void clsBarItem::setClassMember(int lClassMember)
{
    assign(m_classMember, lClassMember, "ClassMember");
}

void clsBarItem::setTextColor(quint32 lTextColor)
{
    assign(m_textColor, lTextColor, "TextColor");
}

void clsBarItem::setTextColorOver(quint32 lTextColorOver)
{
    assign(m_textColorOver, lTextColorOver, "TextColorOver");
}

void clsBarItem::setSelected(bool bSelected)
{
    assign(m_selected, bSelected, "Selected");
}

int clsBarItem::Height() const
{
    const uSideBar* control = m_parent ? m_parent->Parent() : nullptr;
    if (!control) {
        return 0;
    }
    if (m_classMember == HostedControl) {
        // Widgets measure in pixels already.
        return m_control ? m_control->height() : 0;
    }
    int h = whole(control->TextHeight(QStringLiteral("A")));
    const int width = Width();
    // A text wider than its box of 175 pixels less the spacing takes more lines, counted against
    // 188 less the spacing. For example, width 400 with spacing 0 gives 400 / 188 + 1 = 3 lines,
    // so the height is three times the height of one line.
    if (width > 175 - m_spacingAfter) {
        // A box narrower than a pixel would wrap without end; count it as one pixel.
        const int box = std::max(1, 188 - m_spacingAfter);
        h = (width / box + 1) * h;
    }
    // An icon taller than the text sets the height of the row.
    if (!m_iconHandle.isNull() && m_iconHandle.height() > h) {
        h = m_iconHandle.height();
    }
    return h;
}

int clsBarItem::Width() const
{
    const uSideBar* control = m_parent ? m_parent->Parent() : nullptr;
    if (!control) {
        return 0;
    }
    if (m_classMember == HostedControl) {
        return m_control ? m_control->width() : 0;
    }
    return whole(control->TextWidth(m_text));
}
