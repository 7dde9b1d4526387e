/*
 * Holds the properties of one bar and its list of items, and keeps each item's index equal to its
 * place in that list. Every property setter goes through assign, which sends event 0 to the side
 * bar before the store and event 1 after it. AddItem sends event 2 and RemoveItem sends event 3.
 * Selection walks the list by index, because the side bar's handlers, which these events reach,
 * may change the list. ItemPositionY and the range of shown rows follow the same layout that the
 * side bar paints.
 */
#include "clsBarNode.h"

#include "SideBarLookup.h"
#include "SideBarSafeUBound.h"
#include "clsBarItem.h"
#include "uSideBar.h"

clsBarNode::clsBarNode(QObject* owner) : QObject(owner) {}

template <typename T>
void clsBarNode::assign(T& field, const T& value)
{
    // Every assignment is reported, also of the value the field holds already.
    if (m_invokeEvents && m_parent) {
        // Event 0 carries the bar index and the new value and goes out while the old value is
        // still stored.
        m_parent->HandleEvent(0, {m_index, QVariant::fromValue(value)});
    }
    field = value;
    if (m_invokeEvents && m_parent) {
        m_parent->HandleEvent(1, {m_index});
    }
}

void clsBarNode::setToolTipText(const QString& sToolTipText)
{
    assign(m_toolTipText, sToolTipText);
}

void clsBarNode::setCaption(const QString& sCaption)
{
    assign(m_caption, sCaption);
}

void clsBarNode::setIcon(int lIcon)
{
    assign(m_icon, lIcon);
}

void clsBarNode::setBackColor(quint32 lBackColor)
{
    assign(m_backColor, lBackColor);
}

void clsBarNode::setLineColor(quint32 lLineColor)
{
    assign(m_lineColor, lLineColor);
}

void clsBarNode::setMaxItems(int lMaxItems)
{
    assign(m_maxItems, lMaxItems);
}

void clsBarNode::setTitleFont(const QFont& oTitleFont)
{
    assign(m_titleFont, oTitleFont);
}

void clsBarNode::setTitleBackColorLight(quint32 lTitleBackColorLight)
{
    assign(m_titleBackColorLight, lTitleBackColorLight);
}

void clsBarNode::setTitleBackColorDark(quint32 lTitleBackColorDark)
{
    assign(m_titleBackColorDark, lTitleBackColorDark);
}

void clsBarNode::setTitleForeColor(quint32 lTitleForeColor)
{
    assign(m_titleForeColor, lTitleForeColor);
}

void clsBarNode::setTitleForeColorOver(quint32 lTitleForeColorOver)
{
    assign(m_titleForeColorOver, lTitleForeColorOver);
}

void clsBarNode::setButtonBorder(quint32 lButtonBorder)
{
    assign(m_buttonBorder, lButtonBorder);
}

void clsBarNode::setButtonFace(quint32 lButtonFace)
{
    assign(m_buttonFace, lButtonFace);
}

void clsBarNode::setButtonShadow(quint32 lButtonShadow)
{
    assign(m_buttonShadow, lButtonShadow);
}

void clsBarNode::setCanExpand(bool bCanExpand)
{
    assign(m_canExpand, bCanExpand);
}

void clsBarNode::setState(int lState)
{
    assign(m_state, lState);
}

void clsBarNode::setTag(const QString& sTag)
{
    assign(m_tag, sTag);
}

void clsBarNode::setItemData(const QVariant& vItemData)
{
    assign(m_itemData, vItemData);
}

void clsBarNode::setIndex(int lIndex)
{
    assign(m_index, lIndex);
}

int clsBarNode::ItemCount() const
{
    return SafeUBound(m_itemList);
}

clsBarItem* clsBarNode::Item(const QVariant& Index) const
{
    return SideBarLookup::find(m_itemList, Index, [](const clsBarItem* item) { return item->ItemData(); });
}

int clsBarNode::firstShownRow() const
{
    // Without an overflow scroll bar, the rows shown start at the first row.
    return ScrollControl ? ScrollControl->value() : 0;
}

int clsBarNode::lastShownRow() const
{
    // With a scroll bar, the shown rows run MaxItems past the scroll position: at position 2 with
    // MaxItems 4 they are rows 2 to 6. Without a scroll bar they run to the last item.
    return ScrollControl ? firstShownRow() + m_maxItems : ItemCount();
}

int clsBarNode::ItemPositionY(const QVariant& Index) const
{
    const clsBarItem* found = Item(Index);
    if (!found || !m_parent) {
        return 0;
    }
    // The rows start below the 23-pixel title band and a gap of 20 + 3 pixels. For the first bar
    // this gives 46, the same as the paint's 13 + 33, because BarPositionY leaves out the 13-pixel
    // top margin.
    int y = m_parent->BarPositionY(m_index) + 23 + 20 + 3;
    const int last = std::min(lastShownRow(), ItemCount());
    // Adds the height of each shown row above the item, plus 2 pixels of gap, the same way
    // DrawItem advances Y.
    for (int j = firstShownRow(); j <= last; ++j) {
        if (found->Index() == j) {
            break;
        }
        y += m_itemList.at(j)->Height() + 2;
    }
    return y;
}

clsBarItem* clsBarNode::AddItem(const QString& key, const QString& Text, int ClassMember)
{
    // The bar owns the item as a QObject. The item is appended first, so ItemCount, which is the
    // upper index, already equals the new item's index: the first item gets 0. No events go out
    // until InvokeEvents is set below.
    auto* item = new clsBarItem(this);
    m_itemList.append(item);
    item->setParent(this);
    item->setItemData(key);
    item->setText(Text);
    item->setIndex(ItemCount());
    item->setClassMember(ClassMember);
    item->setInvokeEvents(true);
    if (m_parent) {
        // Event 2 carries the bar index and the item index; the side bar repaints and reports the
        // new row unless it is a hosted control.
        m_parent->HandleEvent(2, {m_index, item->Index()});
    }
    return item;
}

void clsBarNode::RemoveItem(int Index)
{
    // Only indexes from 0 to the upper index are accepted; any other index does nothing.
    if (Index < ItemStartIndex() || Index > ItemCount()) {
        return;
    }
    clsBarItem* removed = m_itemList.takeAt(Index);
    // The items after the removed one each move up by one. Their index field is written directly,
    // so no change event goes out for each of them.
    for (int j = Index; j <= ItemCount(); ++j) {
        m_itemList.at(j)->m_index = j;
    }
    if (m_parent) {
        // Event 3 goes out while the removed item still points at this bar, and it passes the item
        // itself, because the item is no longer in the list.
        m_parent->HandleEvent(3, {m_index, QVariant::fromValue<QObject*>(removed)});
    }
    // A removed item notifies nobody and shows nothing; the host may still hold it from the
    // Changed event it just received.
    removed->m_parent = nullptr;
    if (removed->ClassMember() == clsBarItem::HostedControl && removed->Control()) {
        removed->Control()->hide();
    }
    // The item is deleted only on return to the event loop, so event handlers further up the call
    // stack can still touch it.
    removed->deleteLater();
}

void clsBarNode::hideHostedControls()
{
    for (clsBarItem* item : std::as_const(m_itemList)) {
        if (item->ClassMember() == clsBarItem::HostedControl && item->Control()) {
            item->Control()->hide();
        }
    }
}

void clsBarNode::SelectItem(int Index)
{
    if (Index < ItemStartIndex() || Index > ItemCount()) {
        return;
    }
    // Selecting clears every other selection in this bar first, so at most one item of this bar
    // ends up selected.
    DeselectItems();
    // A handler of the deselection may have removed items.
    if (clsBarItem* item = Item(Index)) {
        item->setSelected(true);
    }
}

void clsBarNode::DeselectItems()
{
    // Handlers of the notifications may remove items; walk by index.
    for (int j = 0; j <= ItemCount(); ++j) {
        // setSelected reports only real changes, so items that were not selected send nothing
        // here.
        m_itemList.at(j)->setSelected(false);
    }
}
