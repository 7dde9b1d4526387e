/*
 * Handles the tray icon's mouse events and the tray menu. Hide and Show act on whichever window
 * stands on screen and record the result in bHide, which in turn decides whether the menu offers
 * Hide or Show. Close runs only once: it removes the tray icon, unloads the control arrays and the
 * ticker's owned windows, closes the board window, then unloads the ticker and ends the program.
 */
#include "TrayMenu.h"

#include "EndProgram.h"
#include "MsgScroller.h"
#include "SkinnedForm.h"
#include "TickerWindows.h"
#include "TrayIcon.h"
#include "frmDesktop.h"
#include "ucFormattedLabel.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

TrayMenu::TrayMenu(frmDesktop& desktop, TickerWindows& windows)
    : QObject(&desktop), m_desktop(desktop), m_windows(windows)
{
    connect(desktop.mnuHide, &QAction::triggered, this, &TrayMenu::mnuHide_Click);
    connect(desktop.mnuShow, &QAction::triggered, this, &TrayMenu::mnuShow_Click);
    connect(desktop.mnuPeferences, &QAction::triggered, this, &TrayMenu::mnuPeferences_Click);
    connect(desktop.mnuClose, &QAction::triggered, this, &TrayMenu::mnuClose_Click);
}

void TrayMenu::oNotifex_TrayMouseEvent(int MouseEvent)
{
    // The items are set before the event is acted on, so a menu popped up now offers Hide while
    // the windows are shown and Show while they are hidden.
    m_desktop.mnuHide->setVisible(!m_desktop.bHide);
    m_desktop.mnuShow->setVisible(m_desktop.bHide);
    if (MouseEvent == TrayIcon::LeftButtonDoubleClick) {
        mnuShow_Click();
    } else if (MouseEvent == TrayIcon::RightButtonUp) {
        m_desktop.mnuPopup->popup(QCursor::pos());
    }
}

SkinnedForm* TrayMenu::standing() const
{
    // The board window stands in only while the Bar flag is set and its module has loaded; in
    // every other case the ticker is the window hidden or shown.
    SkinnedForm* board = m_desktop.Bar() ? m_windows.boardWindow() : nullptr;
    return board && board->moduleLoaded() ? board : &m_desktop;
}

void TrayMenu::mnuHide_Click()
{
    standing()->goAway(m_desktop.trayAvailable());
    m_desktop.bHide = true;
}

void TrayMenu::mnuShow_Click()
{
    // The ticker back docks its browser window as it comes.
    standing()->comeBack();
    m_desktop.bHide = false;
}

void TrayMenu::mnuPeferences_Click()
{
    m_windows.openPreferences(m_desktop);
}

void TrayMenu::mnuClose_Click()
{
    // Any later call, such as the one the ticker's own close event makes, returns here, so the
    // teardown runs once.
    if (m_closing) {
        return;
    }
    m_closing = true;
    if (m_desktop.oNotifex) {
        m_desktop.oNotifex->RemoveIcon();
    }
    m_desktop.mqMarquee()->UnloadAll();
    m_desktop.txt()->UnloadAll();
    m_desktop.picImage()->UnloadAll();
    m_desktop.picOver.UnloadAll();

    // The windows the ticker owns (browser window, preferences dialogs), the last opened first,
    // then the board window, which puts the ticker back at its place as it goes.
    QList<QPointer<QWidget>> owned;
    // Prepending reverses the order of the children, so the window created last is unloaded first.
    // Hidden windows and the pop-up menu, which is itself a child window, are left out.
    for (QObject* child : m_desktop.children()) {
        auto* window = qobject_cast<QWidget*>(child);
        if (window && window->isWindow() && window->isVisible() && window != m_desktop.mnuPopup) {
            owned.prepend(window);
        }
    }
    for (const QPointer<QWidget>& window : owned) {
        UnloadWindow(window);
    }
    // The board window is only closed here; unloadTicker unloads it afterwards if the Bar flag is
    // still set.
    if (QPointer<QWidget> board = m_windows.boardWindow()) {
        board->close();
    }
    unloadTicker();
}

void TrayMenu::unloadTicker()
{
    // The polling timers stop first so that no cycle fires into controls and windows that are
    // being torn down.
    m_desktop.tmBoard.stop();
    m_desktop.tmMessages.stop();
    m_desktop.releaseHotSpots();
    if (m_desktop.Browser()) {
        UnloadWindow(m_desktop.BrowserForm);
        m_desktop.BrowserForm = nullptr;
    }
    if (m_desktop.Bar()) {
        UnloadWindow(m_windows.boardWindow());
        m_windows.setBoardWindow(nullptr);
    }
    // The tray object goes with the window; its icon left the tray with the Close item.
    delete std::exchange(m_desktop.oNotifex, nullptr);
    // The ticker is hidden only after every other window and the tray object are gone, and ending
    // the program is the last step.
    m_desktop.hide();
    EndProgram::end(0);
}
