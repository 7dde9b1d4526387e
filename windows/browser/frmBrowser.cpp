#include "frmBrowser.h"

#include "AnimateWindow.h"
#include "BrowserPlugin.h"
#include "ImageControl.h"
#include "OwnedWindows.h"
#include "Pictures.h"
#include "Twips.h"
#include "WindowBuilder.h"
#include "WindowHints.h"
#include "frmDesktop.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

enum BrowserAction
{
    Close = 204,
    Refresh = 213,
};

// The part of the skin that shows while the window slides: the top `share` of it.
QRegion slideMask(const QRegion& skin, QSize size, qreal share)
{
    const int height = static_cast<int>(std::ceil(size.height() * std::clamp<qreal>(share, 0, 1)));
    QRegion shown(0, 0, size.width(), height);
    if (!skin.isEmpty()) {
        shown &= skin;
    }
    // An empty mask would show the whole window: a region outside it shows nothing.
    return shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown;
}

} // namespace

frmBrowser::frmBrowser(Services services, QWidget* parent) : SkinnedForm(parent), m_services(std::move(services))
{
    setHoverRules({true, false});
    setWindowTitle(QStringLiteral("Form1"));
    setFont(QFont(QStringLiteral("Lucida Console")));
    // It comes and goes with the ticker that owns it, and is no task of its own.
    WindowHints::ownedWindow(this);
    MouseIcon = Pictures::handCursor();
    m_browser = m_services.createBrowser ? m_services.createBrowser(this) : BrowserPlugin::create(this);
    m_browser->widget()->hide();
    m_browser->DownloadComplete = [this] { wbBrowser_DownloadComplete(); };
}

frmBrowser::~frmBrowser()
{
    // A window let go without closing leaves no hot spots behind.
    if (!m_released && moduleId() != 0) {
        releaseHotSpots();
    }
}

QPoint frmBrowser::placeUnder(const QWidget* ticker)
{
    const QRect frame = ticker->geometry();
    // Twips first, as the window's Top is kept: 200 twips tuck under the ticker's lower edge.
    const int top = Twips::fromPixelsY(frame.y() + frame.height()) - 200;
    return {frame.x(), Twips::toPixelsY(top)};
}

void frmBrowser::setModule(int16_t value)
{
    setModuleId(value);
    setModuleLoaded(false);
    SavedPens.append(std::nullopt);
    SavedBrushes.append(std::nullopt);
    const int slot = static_cast<int>(SavedPens.size());
    const QPointer<frmBrowser> self(this);
    ModuleFetch::Load(this, value, ModuleIndex, ModuleBusy, m_services.createWorker);
    if (!self || closing()) {
        return;
    }
    m_browser->Navigate(QStringLiteral("about:blank"));
    BuildModuleObjects(this, ModuleIndex, slot, 0);
    if (!self || closing()) {
        return;
    }
    if (frmDesktop* desktop = gDesktopForm) {
        move(placeUnder(desktop));
        // Hidden with the ticker while it loaded: it stays hidden, and Show brings it back with the ticker.
        if (desktop->bHide) {
            setSkinPicture(picSkin);
            setModuleLoaded(true);
            OwnedWindows::keepAway(this);
            return;
        }
        desktop->raise();
    }

    // The slide keeps the skin's shape, and the shape stays when it is done.
    const QRegion skin = mask();
    setMask(slideMask(skin, size(), 0));
    show();
    setModuleLoaded(true);
    if (!AnimateWindow::mask(
            this, [this, skin](qreal progress) { return slideMask(skin, size(), progress); }, 100) ||
        closing()) {
        return;
    }
    if (skin.isEmpty()) {
        clearMask();
    } else {
        setMask(skin);
    }
    setSkinPicture(picSkin);
    raise();
}

void frmBrowser::DoneWebService(const XmlDocument* Document, QString& Caption)
{
    ModuleFetch::Done(this, Document, Caption, ModuleIndex, ModuleBusy);
}

void frmBrowser::Form_MouseDown(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton) {
        return;
    }
    const HotSpot* row = currentRow();
    if (!row) {
        return;
    }
    switch (row->Action) {
    case Close:
        // Closing clears the ticker's flag, and with it the pressed tab.
        close();
        break;
    case Refresh:
        // A reload while the page still loads would start it over and over.
        if (!m_browser->Busy()) {
            m_browser->Refresh();
        }
        break;
    default:
        break;
    }
}

void frmBrowser::wbBrowser_DownloadComplete()
{
    picOver.UnloadAll();
    if (m_browser->widget()->isHidden()) {
        m_browser->widget()->show();
    }
}

void frmBrowser::mousePressEvent(QMouseEvent* event)
{
    hoverForPress(event->position().toPoint());
    Form_MouseDown(event->button());
}

void frmBrowser::hoverPictureMouseDown(ImageControl* picture, Qt::MouseButton button)
{
    // The close waits in its roll-up: the ticker may let the window go meanwhile.
    const QPointer<frmBrowser> self(this);
    const QPointer<ImageControl> pressed(picture);
    Form_MouseDown(button);
    if (self) {
        unloadHoverPicture(pressed);
    }
}

void frmBrowser::Form_QueryUnload()
{
    if (isVisible()) {
        // The window rolls up into the ticker.
        const QRegion skin = mask();
        if (!AnimateWindow::mask(
                this, [this, skin](qreal progress) { return slideMask(skin, size(), 1 - progress); }, 100)) {
            return;
        }
    }
    releaseHotSpots();
    m_released = true;
}

void frmBrowser::Form_Unload()
{
    if (frmDesktop* desktop = gDesktopForm; desktop && isCurrent()) {
        desktop->setBrowser(false);
    }
}

bool frmBrowser::isCurrent() const
{
    // A tab pressed while this window rolled up may have opened the next one: that one's flag and
    // pressed tab are not this window's to clear.
    const frmDesktop* desktop = gDesktopForm;
    return desktop && (!desktop->BrowserForm || desktop->BrowserForm == this);
}
