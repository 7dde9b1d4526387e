// The web view plug-in: a QWebEngineView behind the browser control interface. The ticker loads
// this library only when its first browser window opens.
#include "BrowserControl.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Pages stay on the web: no local files, other schemes or new windows.
class WebPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return BrowserAddressAllowed(url); }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

class WebView : public QWebEngineView, public BrowserControl
{
public:
    explicit WebView(QWidget* parent) : QWebEngineView(parent)
    {
        setPage(new WebPage(this));
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        connect(this, &QWebEngineView::loadStarted, this, [this] { m_busy = true; });
        // A page that fails to load finishes too.
        connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
            m_busy = false;
            if (DownloadComplete) {
                DownloadComplete();
            }
        });
    }

    QWidget* widget() override { return this; }

    void Navigate(const QString& url) override
    {
        const QUrl address(url);
        if (BrowserAddressAllowed(address)) {
            load(address);
            return;
        }
        // Refused: nothing loads, and the window still hears that the download is over.
        QTimer::singleShot(0, this, [this] {
            if (DownloadComplete) {
                DownloadComplete();
            }
        });
    }

    void Refresh() override { reload(); }
    bool Busy() const override { return m_busy; }

private:
    bool m_busy = false;
};

} // namespace

extern "C" Q_DECL_EXPORT BrowserControl* oddmarkCreateBrowserControl(QWidget* parent)
{
    return new WebView(parent);
}
