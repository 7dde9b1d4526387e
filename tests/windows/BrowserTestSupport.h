#pragma once

// A recording web view for the browser window, and a browser module's served objects.

#include "BrowserControl.h"
#include "ModuleWorker.h"
#include "WindowBuilder.h"

#include <QStringList>
#include <QWidget>

struct ViewLog
{
    QStringList navigations;
    int refreshes = 0;
    bool busy = false;
};

class RecordingBrowser : public BrowserControl
{
public:
    RecordingBrowser(QWidget* parent, ViewLog& log) : m_widget(new QWidget(parent)), m_log(log) {}
    ~RecordingBrowser() override { delete m_widget; }
    QWidget* widget() override { return m_widget; }
    void Navigate(const QString& url) override { m_log.navigations << url; }
    void Refresh() override { ++m_log.refreshes; }
    bool Busy() const override { return m_log.busy; }

private:
    QWidget* m_widget;
    ViewLog& m_log;
};

// A browser module: skin, the page object, and hot spots 204 (close) and 213 (refresh) top right;
// the close hot spot with the hover picture closePicture when one is named.
inline QString browserRows(int module, const QString& url, const QString& closePicture = {})
{
    const QString close = closePicture.isEmpty() ? QString()
                                                 : "<Image>" + closePicture +
                                                       "</Image><X>180</X><Y>0</Y><Width>10</Width><Height>10</Height>";
    using ModuleWorker::row;
    return row(module, SkinComponent, 0, "<Image>browser.png</Image>") +
           row(module, BrowserComponent, 209,
               "<X>10</X><Y>30</Y><Width>180</Width><Height>60</Height><URL>" + url.toHtmlEscaped() + "</URL>") +
           row(module, HotSpotComponent, 213, "<Coordenates>160,0;170,0;170,10;160,10</Coordenates>") +
           row(module, HotSpotComponent, 204, close + "<Coordenates>180,0;190,0;190,10;180,10</Coordenates>") +
           row(module, HotSpotComponent, 209, "<Coordenates>140,0;150,0;150,10;140,10</Coordenates>");
}
