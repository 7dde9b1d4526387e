#pragma once

#include <QPixmap>

// The pop-ups' small pictures, drawn at their designed pixel sizes.
namespace PopupPictures {

// 16 by 16: critical (16), exclamation (48) or information (64); null for any other value.
QPixmap icon(int iconType);

enum class CloseState
{
    Normal,
    Hover,
    Pressed,
};
// The balloon's close box, 18 by 18.
QPixmap balloonClose(CloseState state);
// The alert's close box: normal 13 by 12, hover 12 by 12.
QPixmap alertClose(bool hover);

} // namespace PopupPictures
