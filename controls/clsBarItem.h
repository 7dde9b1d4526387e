#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class clsBarNode;

// One row of a side bar's bar: a link, a plain text or a control of the host window. Every real
// change of a property is reported to the side bar that holds the item's bar.
class clsBarItem : public QObject
{
    Q_OBJECT

public:
    enum Kind
    {
        Link = 0,
        PlainText = 1,
        HostedControl = 2
    };

    explicit clsBarItem(QObject* owner = nullptr);

    int Index() const { return m_index; }
    void setIndex(int lIndex);
    QString Text() const { return m_text; }
    void setText(const QString& sText);
    QString Tag() const { return m_tag; }
    void setTag(const QString& sTag);
    bool Bold() const { return m_bold; }
    void setBold(bool bBold);
    // The host's widget shown in the row (kind 2); it belongs to the host and is moved in the
    // pixel coordinates of its own parent widget.
    QWidget* Control() const { return m_control; }
    void setControl(QWidget* vControl);
    clsBarNode* Parent() const { return m_parent; }
    void setParent(clsBarNode* lParent);
    QVariant ItemData() const { return m_itemData; }
    void setItemData(const QVariant& lItemData);
    bool CanClick() const { return m_canClick; }
    void setCanClick(bool bCanClick);
    // Pixels taken off the right end of the text box and of the erase box.
    int SpacingAfter() const { return m_spacingAfter; }
    void setSpacingAfter(int lSpacingAfter);
    // Drawn at the row's left at its own size; a null pixmap is no icon.
    QPixmap IconHandle() const { return m_iconHandle; }
    void setIconHandle(const QPixmap& lIconHandle);
    QString ToolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString& sToolTipText);
    int ClassMember() const { return m_classMember; }
    void setClassMember(int lClassMember);
    quint32 TextColor() const { return m_textColor; }
    void setTextColor(quint32 lTextColor);
    quint32 TextColorOver() const { return m_textColorOver; }
    void setTextColorOver(quint32 lTextColorOver);
    bool InvokeEvents() const { return m_invokeEvents; }
    void setInvokeEvents(bool bInvokeEvents) { m_invokeEvents = bInvokeEvents; }
    bool Selected() const { return m_selected; }
    void setSelected(bool bSelected);

    // Row height and text width in pixels, measured with the side bar's current font.
    int Height() const;
    int Width() const;

private:
    friend class clsBarNode;

    template <typename T>
    void assign(T& field, const T& value, const char* name);
    void notify(const char* name);

    int m_index = 0;
    QString m_text;
    QString m_tag;
    bool m_bold = false;
    QPointer<QWidget> m_control;
    QPointer<clsBarNode> m_parent;
    QVariant m_itemData;
    bool m_canClick = true;
    int m_spacingAfter = 0;
    QPixmap m_iconHandle;
    QString m_toolTipText;
    int m_classMember = Link;
    quint32 m_textColor = 0xFFFFFF;
    quint32 m_textColorOver = 0xFFFF;
    bool m_invokeEvents = false;
    bool m_selected = false;
};
