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
// A window manager may still offer minimise. A minimise of a window without owner, which would leave
// it with no way back, is undone; an owned window (a dialog with a parent) takes its owner with it.
void fixedFrame(QWidget* window);

// A window that comes and goes with the window that owns it, its parent's window (the browser window
// under the ticker): no task of its own, and known to the window manager as owned (WM_TRANSIENT_FOR),
// so that it stays above its owner. Before each map it gets _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER. It is minimised only with its owner: its own minimise takes the owner
// with it.
void ownedWindow(QWidget* window);

// Shows the window in its normal state, as QWidget::showNormal does, but a hidden window still
// minimised (a window manager minimised it before it was hidden) is mapped as Qt takes it out of its
// minimised state, before its show and with the hints of a minimised window: those are put right
// first, so that it comes back on screen rather than minimised.
void showNormal(QWidget* window);

// Takes the window off the screen (withdraws its X window) while Qt holds it shown, and puts it
// back: for a modal dialog that must go for a while, which hiding would end. False where there is
// no X window to withdraw (another platform), or none withdrawn to put back.
bool withdraw(QWidget* window);
bool unwithdraw(QWidget* window);

} // namespace WindowHints
