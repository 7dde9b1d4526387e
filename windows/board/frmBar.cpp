#include "frmBar.h"

#include "AnimateWindow.h"
#include "CaptionDrag.h"
#include "ControlTags.h"
#include "EndProgram.h"
#include "GameInfo.h"
#include "ImageControl.h"
#include "ModuleObjects.h"
#include "OwnedWindows.h"
#include "Pictures.h"
#include "PreferencesSeam.h"
#include "Settings.h"
#include "SoundButtonPictures.h"
#include "WindowBuilder.h"
#include "WindowHints.h"
#include "frmDesktop.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindowStateChangeEvent>

namespace {

enum BoardAction
{
    Hide = 202,
    Close = 204,
    Preferences = 212,
    BackToTicker = 215,
};

} // namespace

frmBar::frmBar(Services services, QWidget* parent) : SkinnedForm(parent), m_services(std::move(services))
{
    setHoverRules({true, false});
    setWindowTitle(QStringLiteral("Form1"));
    MouseIcon = Pictures::handCursor();

    m_game = std::make_unique<GameInfo>(GameInfo::Kind::Board,
                                        GameInfo::Window{[this] { return BoardGames; },
                                                         [this] {
                                                             return ModuleIndex >= 0 && ModuleIndex < gModules.size()
                                                                        ? gModules.at(ModuleIndex).Objects
                                                                        : QList<ModuleObject>();
                                                         },
                                                         [this](int k) { return m_txt.at(k); }});

    m_picSound = new ImageControl(this);
    m_picSound->hide();
    // Moves without a button must reach it, or the lit picture never shows.
    m_picSound->setMouseTracking(true);
    // On the release over it, as the ticker's: a press dragged off the button changes nothing.
    connect(m_picSound, &ImageControl::clicked, this, &frmBar::picSound_Click);
    connect(m_picSound, &ImageControl::mouseMoved, this, [this](QPoint) {
        // The button under the pointer shows its lit picture.
        if (m_picSound->Tag == QLatin1String("1")) {
            m_picSound->setPicture(ilSound(2));
        } else if (m_picSound->Tag == QLatin1String("3")) {
            m_picSound->setPicture(ilSound(4));
        }
    });

    tmBoard.setInterval(3000);
    connect(&tmBoard, &QTimer::timeout, this, &frmBar::tmBoard_Timer);
    tmBoard.start();
}

frmBar::~frmBar()
{
    // A window let go without closing leaves no hot spots behind.
    if (!m_released && moduleId() != 0) {
        releaseHotSpots();
    }
}

QPixmap frmBar::ilSound(int image) const
{
    return SoundButtonPicture(image);
}

GameInfo& frmBar::gameInfo()
{
    return *m_game;
}

void frmBar::setModule(int16_t value)
{
    setModuleId(value);
    setModuleLoaded(false);
    SavedPens.append(std::nullopt);
    SavedBrushes.append(std::nullopt);
    const int slot = static_cast<int>(SavedPens.size());
    const QPointer<frmBar> self(this);
    ModuleFetch::Load(this, value, ModuleIndex, ModuleBusy, m_services.createWorker);
    if (!self || closing()) {
        return;
    }
    BuildModuleObjects(this, ModuleIndex, slot, 0);
    if (!self || closing()) {
        return;
    }
    connectLabels();
    setModuleLoaded(true);
    // Hidden through the tray menu while it loaded: it stays hidden until Show.
    if (gDesktopForm && gDesktopForm->bHide) {
        tmBoard_Timer();
        return;
    }
    setWindowOpacity(0.0);
    show();
    if (!AnimateWindow::opacity(this, 0.0, 1.0, 100) || closing()) {
        return;
    }
    tmBoard_Timer();
}

void frmBar::Board()
{
    BoardGames = gBoard;
}

void frmBar::DoneWebService(const XmlDocument* Document, QString& Caption)
{
    ModuleFetch::Done(this, Document, Caption, ModuleIndex, ModuleBusy);
}

void frmBar::tmBoard_Timer()
{
    m_game->Advance();
}

void frmBar::Form_MouseDown(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton) {
        return;
    }
    const QPointer<frmBar> self(this);
    if (const HotSpot* row = currentRow()) {
        switch (row->Action) {
        case Hide:
            goAway(gDesktopForm && gDesktopForm->trayAvailable());
            if (gDesktopForm) {
                gDesktopForm->bHide = true;
            }
            break;
        case Close:
            EndProgram = true;
            close();
            break;
        case GameInfo::PreviousGame:
        case GameInfo::NextGame:
            m_game->Page(row->Action);
            break;
        case Preferences:
            // Modal: the handler goes on when the dialog has closed; timers and callbacks run meanwhile.
            PreferencesSeam::open(this, true);
            break;
        case BackToTicker:
            EndProgram = false;
            close();
            break;
        default:
            break;
        }
    }
    if (self && !closing()) {
        CaptionDrag::start(this);
    }
}

void frmBar::picSound_Click()
{
    bool number = false;
    const int t = m_picSound->Tag.toInt(&number);
    if (number && t == 1) {
        m_picSound->setPicture(ilSound(4));
    } else if (number && t == 3) {
        m_picSound->setPicture(ilSound(2));
    }
    const int tag = t == 1 ? 3 : 1;
    m_picSound->Tag = QString::number(tag);
    gSoundOn = tag == 1;
    WriteSetting(QStringLiteral("General"), QStringLiteral("Sound"), tag);
}

void frmBar::connectLabels()
{
    for (int k = 1; k <= m_txt.UBound(); ++k) {
        ucFormattedLabel* label = m_txt.at(k);
        if (!label || m_connected.contains(label)) {
            continue;
        }
        m_connected.append(label);
        connect(label, &ucFormattedLabel::DoubleClick, this, [this, label] { m_game->DoubleClick(ControlTag(label)); });
        connect(label, &ucFormattedLabel::MouseMove, this, &SkinnedForm::hoverReset);
    }
    m_connected.removeAll(nullptr);
}

void frmBar::changeEvent(QEvent* event)
{
    // Standing in the ticker's place, the board window counts as hidden however it is minimised,
    // and hides where the ticker's tray icon can bring it back; without a tray it stays minimised,
    // the one window the user can reach while the ticker is hidden. The windows it owns go and come
    // back with it, and so do the ticker's, which stand beside it.
    if (event->type() == QEvent::WindowStateChange) {
        const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        const bool minimized = isMinimized();
        if (minimized != was) {
            setAway(minimized);
        }
    }
    SkinnedForm::changeEvent(event);
}

void frmBar::setAway(bool away)
{
    if (gDesktopForm) {
        gDesktopForm->bHide = away;
    }
    if (away) {
        OwnedWindows::takeAway(this);
        OwnedWindows::takeAway(gDesktopForm);
        if (gDesktopForm && gDesktopForm->trayAvailable()) {
            hide();
        }
    } else {
        // A window still loading shows itself when it is ready.
        if (moduleLoaded()) {
            show();
        }
        OwnedWindows::bringBack(this);
        OwnedWindows::bringBack(gDesktopForm);
    }
}

void frmBar::mousePressEvent(QMouseEvent* event)
{
    hoverForPress(event->position().toPoint());
    Form_MouseDown(event->button());
}

void frmBar::hoverPictureMouseDown(ImageControl* picture, Qt::MouseButton button)
{
    // The press may close the window and wait in its fade, or in a modal dialog: it may go meanwhile.
    const QPointer<frmBar> self(this);
    const QPointer<ImageControl> pressed(picture);
    Form_MouseDown(button);
    if (self) {
        unloadHoverPicture(pressed);
    }
}

void frmBar::Form_QueryUnload()
{
    tmBoard.stop();
    if (isVisible() && !AnimateWindow::opacity(this, windowOpacity(), 0.0, 100)) {
        return;
    }
    releaseHotSpots();
    m_released = true;
}

void frmBar::Form_Unload()
{
    if (EndProgram) {
        if (frmDesktop* desktop = gDesktopForm) {
            desktop->close();
        }
        gDesktopForm = nullptr;
        if (!::EndProgram::isEnding()) {
            ::EndProgram::end(0);
        }
        return;
    }
    if (frmDesktop* desktop = gDesktopForm; desktop && desktop->Bar()) {
        desktop->setBar(false);
        desktop->move(pos());
        // Minimised by a Hide while this window loaded: the ticker comes back in its normal state.
        WindowHints::showNormal(desktop);
    }
}
