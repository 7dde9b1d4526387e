#pragma once

class QWidget;

// The windows another window owns (top-level widgets whose parent is in it: a browser window, the
// preferences dialogs) go when their owner is minimised or hidden and come back with it.
namespace OwnedWindows {

// Takes away the owner's owned windows that are on screen and remembers them. A modal one is
// withdrawn behind Qt's back (or, without an X window, minimised) instead of hidden: hiding would
// end the wait of the handler that opened it.
void takeAway(QWidget* owner);

// A window that is ready while its owner is away (its load ended meanwhile) comes back with it.
void keepAway(QWidget* window);

// Brings back what went with the owner; call it once the owner is on screen again.
void bringBack(QWidget* owner);

} // namespace OwnedWindows
