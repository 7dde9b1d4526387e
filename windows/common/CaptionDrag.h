#pragma once

class QWidget;

// Drags a window by the pointer as if by its caption, after a left press on it while the button
// is still down (else nothing). The drag starts at the first move with the button held, so a
// press and release without a move stay a click: the window system moves the window where it
// can, otherwise the window follows the pointer until the button is up.
namespace CaptionDrag {

void start(QWidget* window);

} // namespace CaptionDrag
