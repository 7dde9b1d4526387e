/*
 * A function-local static holds the installed opener; openUrl uses it when set and
 * QDesktopServices otherwise.
 */
#include "Shell.h"

#include <QDesktopServices>

#include <utility>

namespace Shell {
namespace {
UrlOpener& opener()
{
    static UrlOpener o;
    return o;
}
} // namespace

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

bool openUrl(const QUrl& url)
{
    if (const auto& o = opener()) {
        return o(url);
    }
    return QDesktopServices::openUrl(url);
}

} // namespace Shell
