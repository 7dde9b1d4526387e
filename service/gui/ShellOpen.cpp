/*
 * Hands a target to Shell::openUrl only when it parses as an http or https address with a host, in
 * any letter case.
 */
#include "ShellOpen.h"

#include "Shell.h"

#include <QUrl>

void ShellOpen(const QString& Target, int32_t /*ShowCmd*/)
{
    const QUrl url(Target);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return;
    }
    Shell::openUrl(url);
}
