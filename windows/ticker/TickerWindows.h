#pragma once

#include <Qt>

#include <cstdint>
#include <memory>

class QWidget;
class SkinnedForm;
class frmDesktop;

// What the ticker's clicks and tray menu ask of the other windows and of the window system. The
// program uses the real board, browser and preferences windows; tests put recording fakes here.
class TickerWindows
{
public:
    virtual ~TickerWindows() = default;

    // A new browser window owned by the ticker, not loaded and not shown; nullptr when there is none.
    virtual SkinnedForm* newBrowser(frmDesktop& owner) = 0;
    // A new board window without owner, not loaded and not shown; nullptr when there is none.
    virtual SkinnedForm* newBoard() = 0;
    // The window's Module = value: a browser window loads, builds, places itself under the ticker
    // and slides open; a board window loads, builds and fades in. Returns when that is done.
    virtual void setModule(SkinnedForm* window, int16_t value) = 0;
    // The board window takes a copy of the board records.
    virtual void Board(SkinnedForm* board) = 0;
    // The open board window of the run (gBarForm), or nullptr; and setting it.
    virtual SkinnedForm* boardWindow() = 0;
    virtual void setBoardWindow(SkinnedForm* board) = 0;

    // A new preferences dialog, owned by the ticker and shown without waiting.
    virtual void openPreferences(frmDesktop& owner) = 0;

    // Drags the window as by its caption while the pressed button stays down.
    virtual void captionDrag(QWidget* window, Qt::MouseButton button) = 0;
    // Whether the desktop shows tray icons: without one, a hidden ticker could not come back.
    virtual bool trayAvailable() = 0;
};

// The program's own windows and window system.
std::unique_ptr<TickerWindows> createDesktopWindows();
