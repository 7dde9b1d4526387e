#pragma once

class QWidget;

// What a desktop's task bar and window manager read from a top-level window.
namespace WindowHints {

// Keeps the window out of the task bar and the pager. Qt has no flag for it on X: the window gets
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER before each map (a window manager drops
// the state when the window is hidden, and a change of flags makes a new X window). A window
// manager's minimise, which would leave the window with no way back, is undone.
void keepOutOfTaskBar(QWidget* window);

} // namespace WindowHints
