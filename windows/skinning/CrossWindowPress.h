#pragma once

// Qt pairs two presses of one button into a double-click by their time and place alone, whatever
// window each went to, and then delivers the second press to no widget. A double-click here needs
// both presses in one window: a press whose first half went to another window of the program (the
// board that closed under the still pointer, a dialog) reaches its widget as a press of its own.
namespace CrossWindowPress {

// Once for the program; the skinned windows call it when they are made.
void install();

} // namespace CrossWindowPress
