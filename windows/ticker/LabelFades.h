#pragma once

#include <QtGlobal>

#include <functional>

class ucFormattedLabel;

// The game-information label changes its text behind a fade: the old text fades into the
// background, the caption changes, the new text fades in. Each fade takes 21 steps.

// Fades the text from Color to the label's background; leaves ForeColor equal to BackColor.
// A label without a caption takes its background colour at once. A label that goes away during
// a fade (the steps pump window messages) ends it.
void FadeOutLabel(quint32 Color, ucFormattedLabel* Label);
// Fades the text from the label's background to Color; leaves ForeColor equal to Color.
void FadeInLabel(quint32 Color, ucFormattedLabel* Label);

namespace LabelFades {

// What runs between two steps; by default 5 ms of the event loop, so the label repaints and the
// lines keep moving. Tests install a faster one; an empty one puts the default back.
void setStepPause(std::function<void()> pause);

} // namespace LabelFades
