#pragma once

class QWidget;

// What a desktop's task bar and window manager read from a top-level window.
namespace WindowHints {

// A fixed frame (a fixed dialog, or one without a title bar) that is no task of its own. Qt has no
// flag for either on X; before each map (a window manager drops its state when the window is
// hidden, and a change of flags makes a new X window) the window gets:
// - _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER;
// - Motif functions of move and close only: Qt always allows resizing there, and a window manager
//   that reads them would offer it.
// A window manager may still offer minimise; a minimise, which would leave the window with no way
// back, is undone.
void fixedFrame(QWidget* window);

// A window that comes and goes with the window that owns it (the browser window under the ticker):
// no task of its own. Before each map it gets _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER.
void ownedWindow(QWidget* window);

} // namespace WindowHints
