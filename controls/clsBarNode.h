#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QVariant>

class clsBarItem;
class uSideBar;

// One bar of a side bar: a title band and the panel of its items. Every property assignment is
// reported to the side bar, even when the value does not change.
class clsBarNode : public QObject
{
    Q_OBJECT

public:
    explicit clsBarNode(QObject* owner = nullptr);

    // Written by the side bar's layout: the panel height of the last paint, the overflow scroll
    // bar in use and the scroll position.
    int Height = 0;
    QPointer<QScrollBar> ScrollControl;
    int ScrollValue = 0;

    QString ToolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString& sToolTipText);
    QString Caption() const { return m_caption; }
    void setCaption(const QString& sCaption);
    int Icon() const { return m_icon; }
    void setIcon(int lIcon);
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 lBackColor);
    quint32 LineColor() const { return m_lineColor; }
    void setLineColor(quint32 lLineColor);
    // Upper index of the rows shown; below 1 means no limit.
    int MaxItems() const { return m_maxItems; }
    void setMaxItems(int lMaxItems);
    QFont TitleFont() const { return m_titleFont; }
    void setTitleFont(const QFont& oTitleFont);
    quint32 TitleBackColorLight() const { return m_titleBackColorLight; }
    void setTitleBackColorLight(quint32 lTitleBackColorLight);
    quint32 TitleBackColorDark() const { return m_titleBackColorDark; }
    void setTitleBackColorDark(quint32 lTitleBackColorDark);
    quint32 TitleForeColor() const { return m_titleForeColor; }
    void setTitleForeColor(quint32 lTitleForeColor);
    quint32 TitleForeColorOver() const { return m_titleForeColorOver; }
    void setTitleForeColorOver(quint32 lTitleForeColorOver);
    quint32 ButtonBorder() const { return m_buttonBorder; }
    void setButtonBorder(quint32 lButtonBorder);
    quint32 ButtonFace() const { return m_buttonFace; }
    void setButtonFace(quint32 lButtonFace);
    quint32 ButtonShadow() const { return m_buttonShadow; }
    void setButtonShadow(quint32 lButtonShadow);
    bool CanExpand() const { return m_canExpand; }
    void setCanExpand(bool bCanExpand);
    // 1 expanded, anything else collapsed.
    int State() const { return m_state; }
    void setState(int lState);
    QString Tag() const { return m_tag; }
    void setTag(const QString& sTag);
    // The key of lookups by key.
    QVariant ItemData() const { return m_itemData; }
    void setItemData(const QVariant& vItemData);
    int Index() const { return m_index; }
    void setIndex(int lIndex);
    uSideBar* Parent() const { return m_parent; }
    void setParent(uSideBar* ctloParent) { m_parent = ctloParent; }
    bool InvokeEvents() const { return m_invokeEvents; }
    void setInvokeEvents(bool bInvokeEvents) { m_invokeEvents = bInvokeEvents; }

    // Upper index of the items: -1 without items.
    int ItemCount() const;
    int ItemStartIndex() const { return 0; }
    // A number (or a text that reads as one) is an index; any other text a key, without regard
    // to case. Nothing found gives nullptr.
    clsBarItem* Item(const QVariant& Index) const;
    bool ItemExists(const QVariant& Index) const { return Item(Index) != nullptr; }
    // The painted top of the item's row; 0 when there is no such item.
    int ItemPositionY(const QVariant& Index) const;
    clsBarItem* AddItem(const QString& key = {}, const QString& Text = {}, int ClassMember = 0);
    // The removed item lives on until control returns to the event loop.
    void RemoveItem(int Index);
    void SelectItem(int Index);
    void DeselectItems();

    // First and last index of the rows a paint shows (last may pass the last item).
    int firstShownRow() const;
    int lastShownRow() const;

private:
    friend class uSideBar;

    template <typename T>
    void assign(T& field, const T& value);
    void hideHostedControls();

    QString m_toolTipText;
    QString m_caption;
    int m_icon = 0;
    quint32 m_backColor = 0x1A0032;
    quint32 m_lineColor = 0;
    int m_maxItems = -1;
    QFont m_titleFont;
    quint32 m_titleBackColorLight = 0x310063;
    quint32 m_titleBackColorDark = 0x1A0032;
    quint32 m_titleForeColor = 0xFFFFFF;
    quint32 m_titleForeColorOver = 0xFFFF;
    quint32 m_buttonBorder = 0xE4BAAC;
    quint32 m_buttonFace = 0x310063;
    quint32 m_buttonShadow = 0x1A0032;
    bool m_canExpand = false;
    int m_state = 0;
    QString m_tag;
    QVariant m_itemData;
    int m_index = 0;
    QPointer<uSideBar> m_parent;
    bool m_invokeEvents = false;
    QList<clsBarItem*> m_itemList;
};
