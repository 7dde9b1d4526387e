#pragma once

#include <QPixmap>

// The sound button's four pictures, shared by the ticker and the board window: 1 on, 2 on under
// the pointer, 3 off, 4 off under the pointer; a null picture for any other number.
QPixmap SoundButtonPicture(int image);
