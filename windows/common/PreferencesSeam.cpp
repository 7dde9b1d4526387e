#include "PreferencesSeam.h"

#include <utility>

namespace PreferencesSeam {
namespace {
Opener& opener()
{
    static Opener o;
    return o;
}
} // namespace

void setOpener(Opener o)
{
    opener() = std::move(o);
}

void open(QWidget* Owner, bool Modal)
{
    // A copy: the dialog may install another opener while it runs.
    if (const Opener o = opener()) {
        o(Owner, Modal);
    }
}

} // namespace PreferencesSeam
