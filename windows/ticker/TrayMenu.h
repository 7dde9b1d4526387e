#pragma once

#include <QObject>

class QWidget;
class SkinnedForm;
class TickerWindows;
class frmDesktop;

// The tray icon's mouse event and the tray menu's items, and closing the ticker, which ends the
// program: the ticker's Close item, its close hot spot and a close by the window manager all
// take the same path.
class TrayMenu : public QObject
{
    Q_OBJECT

public:
    TrayMenu(frmDesktop& desktop, TickerWindows& windows);

    // 515 (double-click) shows the windows, 517 (right button up) pops the menu up at the pointer;
    // the menu offers Hide or Show as the windows are shown or hidden.
    void oNotifex_TrayMouseEvent(int MouseEvent);

    // The board window once it is built, else the ticker, is minimised and so hidden; Show brings
    // it back in its normal state.
    void mnuHide_Click();
    void mnuShow_Click();
    void mnuPeferences_Click();
    // Removes the tray icon, unloads the controls and the other windows, then the ticker.
    void mnuClose_Click();

    bool isClosing() const { return m_closing; }

private:
    // The window on screen for the program: the board window once it is built, else the ticker
    // (while the board window loads, the ticker stands on screen).
    SkinnedForm* standing() const;
    // The ticker's own closing: its hot spots and saved objects go, its browser and board windows
    // close, the tray object is released and the program ends.
    void unloadTicker();

    frmDesktop& m_desktop;
    TickerWindows& m_windows;
    bool m_closing = false;
};
