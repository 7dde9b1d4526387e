#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;

// What the balloon and the alert share: a frameless tool window counted among the library's live
// objects, lengths in twips converted as the platform converts them, buttons on a face colour, a
// close box showing one picture per state, the host answered by member name, and one unload.
class PopupWindow : public QWidget
{
    Q_OBJECT

public:
    ~PopupWindow() override;

    void setHost(QObject* FormX) { m_host = FormX; }

    // Pixels of a length in twips, as the platform converts them.
    static int px(qint64 twips);
    static QRect pxRect(qint64 left, qint64 top, qint64 width, qint64 height);

signals:
    // The window has begun to go; it is deleted from the event loop.
    void unloaded();

protected:
    PopupWindow();

    // A hidden button named name, its face in the Windows colour face.
    static QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, quint32 face);

    // Calls the host's member by name; by-reference arguments come back in args. True when the host
    // had the member and it ran.
    bool callHostMember(const char* member, QVariantList& args);

    // The close box that showClose fills, with closePicture(state) as its picture.
    void setCloseBox(QLabel* box) { m_closeBox = box; }
    void showClose(int state);
    int closeState() const { return m_closeState; }
    virtual QPixmap closePicture(int state) const = 0;

    // Lets the host go, hides the window and deletes it from the event loop, once: aboutToUnload
    // runs first. False when it had gone already.
    bool unload();
    bool isUnloaded() const { return m_unloaded; }
    virtual void aboutToUnload() {}

private:
    QPointer<QObject> m_host;
    QLabel* m_closeBox = nullptr;
    int m_closeState = -1;
    bool m_unloaded = false;
};
