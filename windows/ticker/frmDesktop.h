#pragma once

#include "ControlArray.h"
#include "FlashPlaceholder.h"
#include "ImageControl.h"
#include "InprocServer.h"
#include "SkinnedForm.h"
#include "WaitLoop.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class DesktopBoard;
class DesktopMessages;
class GameInfo;
class MsgScroller;
class ProgressTarget;
class QAction;
class QMenu;
class TickerClicks;
class TickerWindows;
class TrayIcon;
class TrayMenu;
class WebServiceWorker;
class XmlDocument;
class _DisplayMsg;
class ucFormattedLabel;

// The ticker window: built from module 100's served objects, it receives every worker callback of
// the ticker's requests and runs the two polling timers.
class frmDesktop : public SkinnedForm
{
    Q_OBJECT

public:
    struct Services
    {
        // A new worker object for the module's objects; empty: "Fetchwell.Thread".
        std::function<std::unique_ptr<WebServiceWorker>()> createWorker;
        // Fetches and unpacks the module's resource package; empty: the download routine.
        std::function<void(const QString& Url, const QString& Target, ProgressTarget* Progress)> downloadPackage;
        // The board, browser and preferences windows and the window system; empty: the program's own.
        std::shared_ptr<TickerWindows> windows = {};
        // A new pop-up object; empty: Popup.DisplayMsg through the class registry.
        std::function<InprocPtr<_DisplayMsg>()> createPopup = {};
    };

    frmDesktop();
    explicit frmDesktop(Services services, QWidget* parent = nullptr);
    ~frmDesktop() override;

    // True while start-up waits for the updater download.
    BusyFlag bTimerVersion;
    // The windows were hidden through the tray menu or the board window.
    bool bHide = false;
    // The tray icon, set by start-up for the whole run through setNotifex, which hears its mouse event.
    TrayIcon* oNotifex = nullptr;
    void setNotifex(TrayIcon* tray);
    // Whether the desktop shows tray icons: only then may a minimised window of the run hide.
    bool trayAvailable() const;

    bool Bar() const { return m_bar; }
    void setBar(bool value) { m_bar = value; }
    bool Browser() const { return m_browser; }
    // Clearing the flag also puts up the pressed tab: it shows only while a browser window is open.
    void setBrowser(bool value);
    int16_t Module() const { return moduleId(); }
    // Loads the module: its objects through a worker, its resource package under a progress
    // window, the build, then the timers. Returns when all that is done.
    void setModule(int16_t value);

    // The window's entry in gModules; -1 before the first load.
    qsizetype ModuleIndex = -1;
    BusyFlag ModuleBusy;
    BusyFlag BoardBusy;
    BusyFlag FeedsBusy;
    bool MouseIsDown = false;
    QPointer<QWidget> BrowserForm;
    // The game-information label, with the game shown; paged by the hot spots 207 and 208.
    GameInfo& gameInfo();

    QTimer tmBoard;
    QTimer tmMessages;
    // The pressed look of the open browser window's tab.
    ImageControl* picTab = nullptr;
    void showPressedTab(QPoint at, const QPixmap& picture);
    void clearPressedTab();
    QMenu* mnuPopup = nullptr;
    QAction* mnuHide = nullptr;
    QAction* mnuShow = nullptr;
    QAction* mnuPeferences = nullptr;
    QAction* mnuClose = nullptr;

    // Controls the builder fills.
    ImageControl* picSound() override { return m_picSound; }
    QPixmap ilSound(int image) const override;
    ControlArray<FlashPlaceholder>* swfDesktop() override { return &m_swfDesktop; }
    ControlArray<MsgScroller>* mqMarquee() override { return &m_mqMarquee; }
    ControlArray<ucFormattedLabel>* txt() override { return &m_txt; }
    ControlArray<ImageControl>* picImage() override { return &m_picImage; }

    // Worker callbacks.
    Q_INVOKABLE void DoneWebService(const XmlDocument* Document, QString& Caption);
    Q_INVOKABLE void DoneDownload(bool& Result, QString& Caption);
    // An alert answered: opens its message's or promotion's page and reports it read; bClose stays.
    Q_INVOKABLE void MsgBack(QVariant& ItemData, bool& bClose);

    // Puts the open browser window under the ticker: at its left edge, 200 twips above its bottom.
    void dockBrowser();
    // The ticker's clicks, and its tray menu with the closing that ends the program.
    TickerClicks& clicks() { return *m_clicks; }
    TrayMenu& trayMenu() { return *m_tray; }
    bool isClosing() const;

    // Shows or hides the logo pictures ("Image") or the labels' pictures ("ucFormattedLabel").
    Q_INVOKABLE void ShowHideLogo(const QString& Control, bool hide);
    // The first marquee line whose object has action Action scrolls speed pixels per tick.
    Q_INVOKABLE void SetMarqueeSpeed(int speed, int Action);

signals:
    // The updater download called back: start-up's wait for it is over, though it may return only
    // after the handlers running inside it.
    void updaterFetched();

public slots:
    // The polling cycles' handlers.
    virtual void tmBoard_Timer();
    virtual void tmMessages_Timer();
    // The tray icon's mouse message.
    void oNotifex_TrayMouseEvent(int MouseEvent);

protected:
    void changeEvent(QEvent* event) override;
    void setAway(bool away) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hoverPictureMouseDown(ImageControl* picture, Qt::MouseButton button) override;
    void hoverDone() override;

private:
    Services m_services;
    bool m_bar = false;
    bool m_browser = false;
    ImageControl* m_picSound = nullptr;
    QPixmap m_ilSound[4];
    ControlArray<FlashPlaceholder> m_swfDesktop;
    ControlArray<MsgScroller> m_mqMarquee;
    ControlArray<ucFormattedLabel> m_txt;
    ControlArray<ImageControl> m_picImage;
    std::unique_ptr<DesktopBoard> m_board;
    std::unique_ptr<DesktopMessages> m_messages;
    std::shared_ptr<TickerWindows> m_windows;
    TickerClicks* m_clicks = nullptr;
    TrayMenu* m_tray = nullptr;
};

// The ticker window of the run.
inline QPointer<frmDesktop> gDesktopForm;
