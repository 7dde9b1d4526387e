#pragma once

#include "BrowserControl.h"
#include "ModuleFetch.h"
#include "SkinnedForm.h"
#include "WaitLoop.h"
#include "XmlDocument.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The browser window: one of the sportsbook's pages in a web view, in a skinned window that
// slides down from under the ticker. The ticker opens it: set Module (the module of the tab's
// page), show it owned by the ticker, raise it, set Tag to "Parent=" and the tab's parent.
class frmBrowser : public SkinnedForm
{
    Q_OBJECT

public:
    struct Services
    {
        // A new worker object for the module's objects; empty: "Fetchwell.Thread".
        ModuleFetch::WorkerFactory createWorker;
        // The web view; empty: the plug-in's, or an empty view when the plug-in cannot load.
        std::function<std::unique_ptr<BrowserControl>(QWidget* parent)> createBrowser;
    };

    explicit frmBrowser(Services services = {}, QWidget* parent = nullptr);
    ~frmBrowser() override;

    int16_t Module() const { return moduleId(); }
    // Loads the module (from the cache, else one request), opens "about:blank", builds the window
    // (the view goes to the page), places it under the ticker and slides it open.
    void setModule(int16_t value);
    // The window's entry in gModules; -1 before the load.
    qsizetype ModuleIndex = -1;
    BusyFlag ModuleBusy;

    BrowserControl* wbBrowser() override { return m_browser.get(); }

    // Worker callback: only "Module" acts.
    Q_INVOKABLE void DoneWebService(const XmlDocument* Document, QString& Caption);

    // A left press over a hot spot: 204 closes the window, 213 reloads a page that is not loading.
    void Form_MouseDown(Qt::MouseButton Button);
    // After each finished download: the hover pictures go and the view shows.
    void wbBrowser_DownloadComplete();

    // Where the window sits under the ticker window: its left, its bottom less 200 twips.
    static QPoint placeUnder(const QWidget* ticker);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hoverPictureMouseDown(ImageControl* picture, Qt::MouseButton button) override;

    void Form_QueryUnload() override;
    void Form_Unload() override;

private:
    // The ticker's browser window is this one, or none.
    bool isCurrent() const;

    Services m_services;
    bool m_released = false;
    std::unique_ptr<BrowserControl> m_browser;
};
