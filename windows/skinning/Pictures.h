#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>

// Pictures, icons and sounds named by the server live in the images folder. Names are matched
// as Windows does, ignoring case (the exact name first); "\" in a name is a folder separator.
namespace Pictures {

// The file's path under gImagesPath; empty when no such file exists or the name leaves the folder.
QString imageFile(const QString& Name);
// The picture of a file in the images folder; nothing when it is missing or unreadable.
std::optional<QPixmap> load(const QString& Name);
// The hand pointer from "hand.ico", or the standard pointing hand.
QCursor handCursor();
// The program's icon from "icon.ico", or a standard one.
QIcon programIcon();

} // namespace Pictures
