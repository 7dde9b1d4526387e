#pragma once

#include <QUrl>

#include <functional>

// Opening addresses in the user's default browser. Tests replace the opener.
namespace Shell {

using UrlOpener = std::function<bool(const QUrl&)>;

// Installs an opener; an empty one puts the desktop's own back.
void setUrlOpener(UrlOpener opener);
bool openUrl(const QUrl& url);

} // namespace Shell
