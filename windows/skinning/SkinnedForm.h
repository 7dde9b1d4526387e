#pragma once

#include "ControlArray.h"
#include "HotSpots.h"
#include "ImageControl.h"

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

class BrowserControl;
class FlashPlaceholder;
class MsgScroller;
class QLabel;
class ucFormattedLabel;

// What the ticker, board and browser windows share: a borderless window shaped by its skin, its
// hot-spot hover state, and the controls the window builder fills (a window without one of them
// returns nullptr, and the builder skips the objects that need it).
class SkinnedForm : public QWidget
{
    Q_OBJECT

public:
    explicit SkinnedForm(QWidget* parent = nullptr);
    ~SkinnedForm() override;

    // "Parent=<id>", written with the skin; read back by the hover.
    QString Tag;

    int16_t moduleId() const { return m_moduleId; }

    // Hover state: the row under the pointer at the last hit (0 for none).
    int32_t CurrentHotSpot = 0;
    bool OverHotSpot = false;

    // The drawing surface's pen and brush, and one saved slot of each per module build.
    DeviceContext hDC;
    QList<SavedPen> SavedPens;
    QList<SavedBrush> SavedBrushes;

    // The skin picture as loaded (hidden; the window shows it as its background).
    QPixmap picSkin;

    ControlArray<ImageControl> picOver;
    QLabel* lblcoordenates = nullptr;

    // 0 the default pointer, 99 the window's own (MouseIcon).
    void setMousePointer(int pointer);
    int mousePointer() const { return m_mousePointer; }
    QCursor MouseIcon;

    // Controls the builder fills.
    virtual ImageControl* picSound() { return nullptr; }
    // The sound button's pictures by number: 1 on, 2 on under the pointer, 3 off, 4 off under it.
    virtual QPixmap ilSound(int) const { return {}; }
    virtual ControlArray<FlashPlaceholder>* swfDesktop() { return nullptr; }
    virtual ControlArray<MsgScroller>* mqMarquee() { return nullptr; }
    virtual ControlArray<ucFormattedLabel>* txt() { return nullptr; }
    virtual ControlArray<ImageControl>* picImage() { return nullptr; }
    virtual BrowserControl* wbBrowser() { return nullptr; }

    // Sets the skin as background; the builder sizes and shapes the window.
    void setSkinPicture(const QPixmap& picture);

    // The hover over the window's own surface, the pointer in pixels of the client area.
    void Form_MouseMove(QPoint position);

    // The pointer moved onto one of the window's controls (a marquee line, a label): the hover
    // pictures go and the sound button shows its plain picture again.
    void hoverReset();

    // Unloads a pressed hover picture once its press is handled; a null one (the press unloaded
    // it already) is nothing.
    void unloadHoverPicture(const ImageControl* picture);

    // The parent id that the window's Tag names, by this window's rule for the key.
    int32_t parentFromTag() const;

    // The row under the pointer when it still exists and belongs to this window; what a click acts on.
    HotSpot* currentRow();

    // A press acts on the hot spot under it, or on none: where the row last hit is not under the
    // press (the window appeared under a still pointer, or had no move since), the hover runs there.
    void hoverForPress(QPoint position);

    // False from the start of a module load until the window is built and placed.
    bool moduleLoaded() const { return m_moduleLoaded; }

    // Removes this window's hot-spot rows and saved objects; done when it closes.
    void releaseHotSpots();

    // Hidden with what it owns: where a tray icon can bring it back at once, else minimised (the
    // window manager keeps it on the task bar). A hidden window is never minimised: the window
    // manager would take the request up late, after a Show that came meanwhile.
    void goAway(bool tray);
    // Back in its normal state with what went with it.
    void comeBack();

    // Closes the window and deletes it when its own close is over: a window that waits in its
    // closing (its slide runs the event loop) is not deleted under its own handlers.
    void unload();

protected:
    struct HoverRules
    {
        bool soundTagMustBeNumber = false; // else: any non-empty Tag
        bool parentKeyIgnoresCase = false;
    };
    void setHoverRules(HoverRules rules) { m_rules = rules; }
    void setModuleId(int16_t id) { m_moduleId = id; }
    void setModuleLoaded(bool loaded) { m_moduleLoaded = loaded; }

    // What a minimise or a restore means beside the window's own state: the flags, and the windows
    // it owns going and coming back with it.
    virtual void setAway(bool) {}

    // Called at the end of every hover pass (the ticker keeps its browser window docked).
    virtual void hoverDone() {}
    // A press on a hover picture; the windows pass it to their own mouse-down handling.
    virtual void hoverPictureMouseDown(ImageControl* picture, Qt::MouseButton button);

    void mouseMoveEvent(QMouseEvent* event) override;
    // A window appearing under a still pointer gets no move: what it shows is taken from now.
    void showEvent(QShowEvent* event) override;
    // One press per double-click: the second press of a double-click on the surface is nothing.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Closing runs Form_QueryUnload, then Form_Unload unless the window went away meanwhile. A
    // close while one runs (closing the ticker from a window closes that window again) does nothing.
    void closeEvent(QCloseEvent* event) override;
    virtual void Form_QueryUnload() {}
    virtual void Form_Unload() {}
    bool closing() const { return m_closing; }

private:
    void unloadHoverPictures();
    bool soundTagQualifies(const ImageControl& sound) const;

    bool m_closing = false;
    bool m_inClose = false;
    bool m_shownBefore = false;
    bool m_moduleLoaded = true;
    bool m_deleteWhenClosed = false;
    int16_t m_moduleId = 0;
    int m_mousePointer = 0;
    HoverRules m_rules;
};

// Releasing a closing window's saved pens and brushes.
void ReleaseSavedObjects(SkinnedForm& Form);

// Closes a window and lets it go: a skinned window by its unload(), any other at once after its close.
void UnloadWindow(QWidget* window);
