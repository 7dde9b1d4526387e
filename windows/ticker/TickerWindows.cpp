/*
 * Implements the program's own TickerWindows. It creates real browser and board windows, forwards
 * module and board calls to whichever of those two types the window turns out to be, and keeps the
 * board window in the global gBarForm. Preferences, caption drags and the tray check go to their
 * shared routines.
 */
#include "TickerWindows.h"

#include "CaptionDrag.h"
#include "PreferencesSeam.h"
#include "frmBar.h"
#include "frmBrowser.h"
#include "frmDesktop.h"

#include <QSystemTrayIcon>

namespace {

class DesktopWindows : public TickerWindows
{
public:
    SkinnedForm* newBrowser(frmDesktop& owner) override { return new frmBrowser(frmBrowser::Services{}, &owner); }
    SkinnedForm* newBoard() override { return new frmBar; }

    // A window of neither type is left untouched; Board below likewise ignores anything that is
    // not a board window.
    void setModule(SkinnedForm* window, int16_t value) override
    {
        if (auto* browser = qobject_cast<frmBrowser*>(window)) {
            browser->setModule(value);
        } else if (auto* board = qobject_cast<frmBar*>(window)) {
            board->setModule(value);
        }
    }

    void Board(SkinnedForm* board) override
    {
        if (auto* bar = qobject_cast<frmBar*>(board)) {
            bar->Board();
        }
    }

    SkinnedForm* boardWindow() override { return gBarForm; }
    // Anything that is not a board window is stored as none, because the cast then yields nullptr.
    void setBoardWindow(SkinnedForm* board) override { gBarForm = qobject_cast<frmBar*>(board); }

    void openPreferences(frmDesktop& owner) override { PreferencesSeam::open(&owner, false); }
    void captionDrag(QWidget* window, Qt::MouseButton button) override { CaptionDrag::start(window, button); }
    bool trayAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
};

} // namespace

std::unique_ptr<TickerWindows> createDesktopWindows()
{
    return std::make_unique<DesktopWindows>();
}
