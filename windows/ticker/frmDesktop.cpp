/*
 * Implements the ticker window. The constructor sets up the two polling timers, the board and
 * messages cycles, the pop-up menu and the click and tray helpers, and it routes the clicks' hide,
 * show and close to the tray menu. setModule fetches the module's objects through a worker and
 * waits until DoneWebService clears ModuleBusy, then downloads the resource package, builds the
 * controls and starts the timers. Worker callbacks pick their branch by caption, store the parse
 * in a global and clear the matching busy flag. Minimising goes through changeEvent into setAway,
 * and every close ends in the tray menu's closing path.
 */
#include "frmDesktop.h"

#include "BoardParsers.h"
#include "ControlTags.h"
#include "DesktopBoard.h"
#include "DesktopMessages.h"
#include "Download.h"
#include "FeedParsers.h"
#include "ModuleObjects.h"
#include "MsgScroller.h"
#include "OwnedWindows.h"
#include "Pictures.h"
#include "ProgressBar.h"
#include "Pump.h"
#include "SoundButtonPictures.h"
#include "TickerClicks.h"
#include "TickerWindows.h"
#include "TrayIcon.h"
#include "TrayMenu.h"
#include "WebServiceWorker.h"
#include "WindowBuilder.h"
#include "XmlDocument.h"
#include "frmBrowser.h"
#include "frmProgress.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {

// Captions and control names match regardless of case, so "board" and "Board" both pick the board
// branch.
bool sameTag(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

frmDesktop::frmDesktop() : frmDesktop(Services{}) {}

frmDesktop::frmDesktop(Services services, QWidget* parent) : SkinnedForm(parent), m_services(std::move(services))
{
    setHoverRules({false, true});
    setWindowTitle(QStringLiteral("Desktop"));
    resize(300, 40);
    MouseIcon = Pictures::handCursor();

    // The board cycle polls every 3000 ms and the messages cycle every 1000 ms, but neither timer
    // starts until setModule has built the window.
    tmBoard.setInterval(3000);
    tmMessages.setInterval(1000);
    connect(&tmBoard, &QTimer::timeout, this, &frmDesktop::tmBoard_Timer);
    connect(&tmMessages, &QTimer::timeout, this, &frmDesktop::tmMessages_Timer);
    m_board = std::make_unique<DesktopBoard>(*this, BoardCycle::Services{m_services.createWorker, {}, {}});
    m_messages = std::make_unique<DesktopMessages>(
        *this, MessagesCycle::Services{m_services.createWorker, m_services.createPopup, {}});
    // A windows object passed in through Services is shared with its giver; otherwise the
    // program's own windows are created.
    m_windows = m_services.windows ? m_services.windows : std::shared_ptr<TickerWindows>(createDesktopWindows());

    m_picSound = new ImageControl(this);
    m_picSound->hide();
    picTab = new ImageControl(this);
    picTab->hide();
    // Sound pictures 1 to 4 are stored at indexes 0 to 3, and ilSound maps them back the same way.
    for (int image = 1; image <= 4; ++image) {
        m_ilSound[image - 1] = SoundButtonPicture(image);
    }

    mnuPopup = new QMenu(QStringLiteral("Popup"), this);
    mnuHide = mnuPopup->addAction(QStringLiteral("Hide"));
    mnuShow = mnuPopup->addAction(QStringLiteral("Show"));
    mnuPeferences = mnuPopup->addAction(QStringLiteral("Preferences"));
    mnuPopup->addSeparator();
    mnuClose = mnuPopup->addAction(QStringLiteral("Close"));

    // The clicks' hide, show and close lambdas reach the tray menu through this, so they work only
    // while m_tray exists.
    m_clicks = new TickerClicks(*this, *m_windows, m_services.createPopup);
    m_tray = new TrayMenu(*this, *m_windows);
    m_clicks->hide = [this] { m_tray->mnuHide_Click(); };
    m_clicks->show = [this] { m_tray->mnuShow_Click(); };
    m_clicks->close = [this] { m_tray->mnuClose_Click(); };
    // At construction this hears whatever controls exist; setModule and ShowHideLogo call it again
    // after they create controls.
    m_clicks->connectControls();
}

frmDesktop::~frmDesktop()
{
    // They listen to the controls, which go with the window after this.
    delete m_clicks;
    // The clicks are deleted before the tray menu, because their hide, show and close callbacks
    // call into it.
    delete m_tray;
}

QPixmap frmDesktop::ilSound(int image) const
{
    // Any number outside 1 to 4, such as 0 or 5, gives an empty pixmap.
    return image >= 1 && image <= 4 ? m_ilSound[image - 1] : QPixmap();
}

void frmDesktop::setModule(int16_t value)
{
    setModuleId(value);
    // One empty pen and one empty brush entry are added. slot is the new count, that is the
    // 1-based position of the new entry: with two saved pens before, slot becomes 3 and is passed
    // to the build.
    SavedPens.append(std::nullopt);
    SavedBrushes.append(std::nullopt);
    const int slot = static_cast<int>(SavedPens.size());
    // ModuleIndex is set before the request because DoneWebService stores the parsed objects at
    // that index.
    ModuleIndex = AddModuleEntry(value);

    // The flag is raised before the request starts; the wait below returns only once
    // DoneWebService has handled the "Module" caption and cleared it.
    ModuleBusy = true;
    {
        // The worker lives only in this block, so it is destroyed as soon as the wait ends.
        std::unique_ptr<WebServiceWorker> worker =
            m_services.createWorker ? m_services.createWorker() : createFetchwellWorker();
        worker->setForm(this);
        worker->setCaption(QStringLiteral("Module"));
        worker->WebServiceConnect(DK_PATH + QStringLiteral("/Common.asmx"), DK_WS + QStringLiteral("/Common"),
                                  QStringLiteral("getObjectsByModule"),
                                  QStringLiteral("pModule~") + QString::number(value));
        WaitLoop::waitUntil([this] { return !ModuleBusy; });
    }

    auto* progress = new frmProgress;
    progress->setAction(QStringLiteral("Performing Oddmark's Resources check..."));
    // With module 100 the package is "100.zip": it is fetched from DK_RESOURCES + "/100.zip" into
    // gImagesPath + "/100.zip".
    const QString package = QString::number(value) + QStringLiteral(".zip");
    const QString url = DK_RESOURCES + u'/' + package;
    const QString target = gImagesPath + u'/' + package;
    if (m_services.downloadPackage) {
        m_services.downloadPackage(url, target, progress->pb);
    } else {
        DownloadFile(url, target, progress->pb, true);
    }

    // The build comes after the package download. The labels and the clicks are then connected to
    // the controls it created, before the progress window closes.
    BuildModuleObjects(this, ModuleIndex, slot, 0);
    m_board->connectLabels();
    m_clicks->connectControls();
    progress->close();

    // The timers start only after the build, so no cycle polls before the module's controls exist.
    tmBoard.start();
    tmMessages.start();
    setEnabled(true);
}

void frmDesktop::DoneWebService(const XmlDocument* Document, QString& Caption)
{
    // The first tag that matches acts; the parse is stored and its flag cleared whatever came back.
    if (sameTag(Caption, "Board")) {
        gBoard = ParseBoard(Document);
        BoardBusy = false;
    } else if (sameTag(Caption, "Lines")) {
        gLines = ParseLinesChanges(Document);
        BoardBusy = false;
    } else if (sameTag(Caption, "Promos")) {
        gPromotions = ParsePromotionTitles(Document);
        FeedsBusy = false;
    } else if (sameTag(Caption, "News")) {
        gNews = ParseNewsHeadLines(Document);
        FeedsBusy = false;
    } else if (sameTag(Caption, "Messages")) {
        gMessages = ParseMessagesNew(Document);
        FeedsBusy = false;
    } else if (sameTag(Caption, "Module")) {
        QList<ModuleObject> objects = ParseObjectsByModule(Document);
        // When ModuleIndex names no cache entry the objects are dropped, but the flag is still
        // cleared so that setModule's wait ends.
        if (ModuleIndex >= 0 && ModuleIndex < gModules.size()) {
            gModules[ModuleIndex].Objects = std::move(objects);
        }
        ModuleBusy = false;
    }
}

void frmDesktop::DoneDownload(bool& Result, QString& Caption)
{
    Q_UNUSED(Result);
    // Only the updater download's callback acts; every other caption is ignored, whatever Result
    // it carries.
    if (sameTag(Caption, "Upkeeper")) {
        bTimerVersion = false;
        emit updaterFetched();
    }
}

void frmDesktop::ShowHideLogo(const QString& Control, bool hide)
{
    // Before the first load, or with an index past the cache, there are no objects to show or
    // hide.
    if (ModuleIndex < 0 || ModuleIndex >= gModules.size()) {
        return;
    }
    const bool images = sameTag(Control, "Image");
    const bool labels = sameTag(Control, "ucFormattedLabel");
    // Any name other than the two accepted ones changes nothing and connects nothing.
    if (!images && !labels) {
        return;
    }
    QList<ModuleObject>& objects = gModules[ModuleIndex].Objects;
    for (ModuleObject& object : objects) {
        if (images && object.Component == LogoComponent) {
            // A logo is created only when it is not already shown (ControlIndex 0). If its picture
            // fails to load, ControlIndex stays 0, so a later show tries again.
            if (!hide && object.ControlIndex == 0) {
                const auto picture = Pictures::load(object.Image);
                if (!picture) {
                    continue;
                }
                auto* logo = new ImageControl(this);
                // The position the control array gives back is stored in the object, so a later
                // hide unloads that same control and resets the position to 0.
                object.ControlIndex = m_picImage.Load(logo);
                logo->setPicture(*picture);
                logo->move(object.X, object.Y);
                logo->show();
                logo->raise();
            } else if (hide && object.ControlIndex >= 1) {
                m_picImage.Unload(object.ControlIndex);
                object.ControlIndex = 0;
            }
        } else if (labels && object.Component == LabelComponent) {
            // A label with no control at its position is skipped. A label control is never created
            // or removed here; only its picture changes, and hiding or an object without an image
            // sets an empty picture.
            ucFormattedLabel* label = m_txt.at(object.ControlIndex);
            if (!label) {
                continue;
            }
            const auto picture = hide || object.Image.isEmpty() ? std::nullopt : Pictures::load(object.Image);
            label->setPicture(picture.value_or(QPixmap()));
        }
    }
    // Logos created above are new controls, and they must be heard before their presses act.
    m_clicks->connectControls();
}

void frmDesktop::SetMarqueeSpeed(int speed, int Action)
{
    const int k = ControlTags::findByAction(
        m_mqMarquee.UBound(), [this](int k) { return ControlTag(m_mqMarquee.at(k)); },
        [this] {
            return ModuleIndex >= 0 && ModuleIndex < gModules.size() ? gModules[ModuleIndex].Objects
                                                                     : QList<ModuleObject>();
        },
        Action);
    if (MsgScroller* line = k > 0 ? m_mqMarquee.at(k) : nullptr) {
        line->setScrollSpeed(static_cast<short>(speed));
    }
}

GameInfo& frmDesktop::gameInfo()
{
    return m_board->gameInfo();
}

void frmDesktop::tmBoard_Timer()
{
    m_board->cycle().tmBoard_Timer();
}

void frmDesktop::tmMessages_Timer()
{
    m_messages->cycle().tmMessages_Timer();
}

void frmDesktop::MsgBack(QVariant& ItemData, bool& bClose)
{
    Q_UNUSED(bClose);
    MessagesCycle::MsgBack(ItemData);
}

void frmDesktop::changeEvent(QEvent* event)
{
    // However it is minimised (the tray menu, a task bar, a window manager taking it along with a
    // window it owns), the ticker counts as hidden, and where a tray icon can bring it back it
    // hides; restored, it counts as shown. The windows it owns go and come back with it.
    if (event->type() == QEvent::WindowStateChange) {
        // Only a change of the minimised bit acts: was compares the state before the event with
        // the state now, so other state changes, such as maximising, do not reach setAway.
        const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        const bool minimized = isMinimized();
        if (minimized != was) {
            setAway(minimized);
        }
    }
    SkinnedForm::changeEvent(event);
}

void frmDesktop::setAway(bool away)
{
    // Going away, the owned windows leave before the ticker hides. Coming back, the ticker shows
    // and docks its browser window before the owned windows return.
    bHide = away;
    if (away) {
        OwnedWindows::takeAway(this);
        // Without a tray icon the ticker stays minimised instead of hidden, since nothing could
        // bring a hidden window back.
        if (trayAvailable()) {
            hide();
        }
    } else {
        show();
        dockBrowser();
        OwnedWindows::bringBack(this);
    }
}

bool frmDesktop::isClosing() const
{
    return m_tray->isClosing();
}

bool frmDesktop::trayAvailable() const
{
    return m_windows->trayAvailable();
}

void frmDesktop::setNotifex(TrayIcon* tray)
{
    oNotifex = tray;
    // A null tray clears oNotifex and connects nothing.
    if (tray) {
        connect(tray, &TrayIcon::TrayMouseEvent, this, &frmDesktop::oNotifex_TrayMouseEvent);
    }
}

void frmDesktop::oNotifex_TrayMouseEvent(int MouseEvent)
{
    m_tray->oNotifex_TrayMouseEvent(MouseEvent);
}

void frmDesktop::setBrowser(bool value)
{
    m_browser = value;
    // Only clearing touches the tab; setting the flag leaves the pressed tab to the click
    // handling.
    if (!value) {
        clearPressedTab();
    }
}

void frmDesktop::clearPressedTab()
{
    if (picTab) {
        picTab->setPicture(QPixmap());
        picTab->hide();
    }
}

void frmDesktop::showPressedTab(QPoint at, const QPixmap& picture)
{
    if (picTab) {
        picTab->move(at);
        picTab->setPicture(picture);
        picTab->show();
        picTab->raise();
    }
}

void frmDesktop::dockBrowser()
{
    if (BrowserForm) {
        BrowserForm->move(frmBrowser::placeUnder(this));
    }
}

void frmDesktop::mousePressEvent(QMouseEvent* event)
{
    // The hover state is brought up to the press point first, so the clicks act on the hot spot
    // under the pointer.
    hoverForPress(event->position().toPoint());
    m_clicks->Form_MouseDown(event->button());
    event->accept();
}

void frmDesktop::mouseReleaseEvent(QMouseEvent* event)
{
    m_clicks->Form_MouseUp();
    // The clicks see the release before the base window handles it.
    SkinnedForm::mouseReleaseEvent(event);
}

void frmDesktop::moveEvent(QMoveEvent* event)
{
    // The browser window follows the ticker, however it was moved.
    dockBrowser();
    SkinnedForm::moveEvent(event);
}

void frmDesktop::closeEvent(QCloseEvent* event)
{
    // A close by the window manager takes the Close item's path; the program ends there.
    m_tray->mnuClose_Click();
    // The event is accepted after the closing path has run, and that path also ends the program.
    event->accept();
}

void frmDesktop::hoverPictureMouseDown(ImageControl* picture, Qt::MouseButton button)
{
    m_clicks->picOver_MouseDown(picture, button);
}

void frmDesktop::hoverDone()
{
    // The browser window is docked again only when a hover ends while the mouse is held down.
    if (MouseIsDown) {
        dockBrowser();
    }
}
