#pragma once

#include <Qt>

class QMouseEvent;
class QWidget;

// Drags a window by the pointer as if by its caption, after a press on it while the pressed
// button is still down (else nothing). The drag starts at the first move with that button held,
// so a press and release without a move stay a click: the window system moves the window where
// it can, otherwise the window follows the pointer until the button is up.
namespace CaptionDrag {

// After a left press.
void start(QWidget* window);
// After a press of that button, the pointer where it is now.
void start(QWidget* window, Qt::MouseButton button);
// After a press of any button: press is the event being handled.
void start(QWidget* window, const QMouseEvent& press);

} // namespace CaptionDrag
