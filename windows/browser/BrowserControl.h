#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The embedded web browser a window may carry, as the window builder places and navigates it.
// Only http, https and "about:blank" are opened; a page cannot open other schemes or new windows.
class BrowserControl
{
public:
    virtual ~BrowserControl() = default;
    virtual QWidget* widget() = 0;
    virtual void Navigate(const QString& url) = 0;
    // Reloads the page shown.
    virtual void Refresh() = 0;
    // True while a page is loading.
    virtual bool Busy() const = 0;

    // Called after each download the control finishes, a failed one included.
    std::function<void()> DownloadComplete;
};

// The addresses a browser control opens: http and https with a host, and "about:blank".
inline bool BrowserAddressAllowed(const QUrl& url)
{
    if (url.scheme() == QLatin1String("about")) {
        return url.path() == QLatin1String("blank");
    }
    return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) && !url.host().isEmpty();
}
