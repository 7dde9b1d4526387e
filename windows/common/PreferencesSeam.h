#pragma once

#include <functional>

class QWidget;

// Opens a new preferences dialog owned by Owner; Modal: returns when the dialog has closed. The
// dialog installs the opener; until then, and in tests, opening does nothing or is recorded.
namespace PreferencesSeam {

using Opener = std::function<void(QWidget* Owner, bool Modal)>;

// An empty opener opens nothing.
void setOpener(Opener opener);
void open(QWidget* Owner, bool Modal);

} // namespace PreferencesSeam
