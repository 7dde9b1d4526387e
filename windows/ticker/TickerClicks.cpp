#include "TickerClicks.h"

#include "AnimateWindow.h"
#include "Conversions.h"
#include "DisplayMsgInterface.h"
#include "EndProgram.h"
#include "GameInfo.h"
#include "HotSpots.h"
#include "ImageControl.h"
#include "MsgScroller.h"
#include "Settings.h"
#include "ShellOpen.h"
#include "TickerWindows.h"
#include "frmDesktop.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

enum TickerAction
{
    Hide = 202,
    Show = 203,
    Close = 204,
    BrowserTab = 205,
    Preferences = 212,
    BoardWindow = 214,
};
constexpr int16_t kPromotionsModule = 104;
constexpr int16_t kBoardModule = 108;

// The module number that the object of a browser tab's row names in its URL; 0 when it names none.
int16_t tabModule(const frmDesktop& desktop, const HotSpot& row)
{
    const qsizetype entry = desktop.ModuleIndex;
    if (entry < 0 || entry >= gModules.size()) {
        return 0;
    }
    const QList<ModuleObject>& objects = gModules[entry].Objects;
    if (row.ObjectIndex < 1 || row.ObjectIndex > objects.size()) {
        return 0;
    }
    return Conversions::toSmallWholeNumber(objects[row.ObjectIndex - 1].URL).value_or(0);
}

// The value of the "Action" pair of a hover picture's Tag ("key=value" pairs joined by "|").
std::optional<int32_t> tagAction(const QString& tag)
{
    for (const QString& pair : tag.split(u'|')) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq >= 0 && pair.left(eq).compare(QLatin1String("Action"), Qt::CaseInsensitive) == 0) {
            return Conversions::toWholeNumber(pair.mid(eq + 1));
        }
    }
    return std::nullopt;
}

// The window rolls up out of sight from its lower edge (100 ms), then hides; its shape stays.
void rollUp(QWidget& window)
{
    const QRegion skin = window.mask();
    const QRegion shape = skin.isEmpty() ? QRegion(window.rect()) : skin;
    const QPointer<QWidget> guard = &window;
    AnimateWindow::mask(
        &window,
        [&](qreal progress) {
            const QRegion shown = shape & QRect(0, 0, window.width(), qRound(window.height() * (1 - progress)));
            // An empty mask would show the whole unshaped window: a region outside it shows nothing.
            return shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown;
        },
        100);
    if (!guard) {
        return;
    }
    window.hide();
    if (skin.isEmpty()) {
        window.clearMask();
    } else {
        window.setMask(skin);
    }
}

// While it lives, presses on a window and its controls go nowhere; other windows, the window's
// menu and dialogs among them, take theirs.
class PressBlock : public QObject
{
public:
    explicit PressBlock(QWidget& window) : m_window(&window) { qApp->installEventFilter(this); }
    ~PressBlock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && m_window &&
               watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_window;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

TickerClicks::TickerClicks(frmDesktop& desktop, TickerWindows& windows, PopupFactory createPopup)
    : QObject(&desktop), m_desktop(desktop), m_windows(windows), m_createPopup(std::move(createPopup))
{
    if (!m_createPopup) {
        m_createPopup = [] { return InprocServer::create<_DisplayMsg>(Popup::ProgId, Popup::IID__DisplayMsg); };
    }
}

void TickerClicks::Form_MouseDown(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton) {
        return;
    }
    // A copy: the windows the action opens and closes renumber the table.
    if (const HotSpot* row = m_desktop.currentRow()) {
        act(HotSpot(*row));
    }
    drag(Qt::LeftButton, true);
}

void TickerClicks::Form_MouseUp()
{
    m_desktop.MouseIsDown = false;
    qApp->removeEventFilter(this);
}

void TickerClicks::act(const HotSpot& row)
{
    switch (row.Action) {
    case Hide:
        if (hide) {
            hide();
        }
        break;
    case Show:
        if (show) {
            show();
        }
        break;
    case Close:
        if (close) {
            close();
        }
        break;
    case BrowserTab:
        browserToggle(row);
        break;
    case GameInfo::PreviousGame:
    case GameInfo::NextGame:
        m_desktop.gameInfo().Page(row.Action);
        break;
    case Preferences:
        m_windows.openPreferences(m_desktop);
        break;
    case BoardWindow:
        OpenBar();
        break;
    default:
        break;
    }
}

int16_t TickerClicks::closeBrowser()
{
    int16_t previous = 0;
    QPointer<QWidget> open = m_desktop.BrowserForm;
    if (m_desktop.Browser()) {
        if (const auto* form = qobject_cast<SkinnedForm*>(open.data())) {
            previous = form->moduleId();
        }
    }
    // A window that closed itself but was not let go yet goes too.
    m_desktop.BrowserForm = nullptr;
    m_desktop.setBrowser(false);
    UnloadWindow(open);
    return previous;
}

void TickerClicks::browserToggle(const HotSpot& row)
{
    const int16_t previous = closeBrowser();
    const int16_t module = tabModule(m_desktop, row);
    // The tab of the open window only closes it; a tab that names no module opens nothing.
    if (module == previous || module <= 0) {
        return;
    }
    SkinnedForm* browser = m_windows.newBrowser(m_desktop);
    if (!browser) {
        return;
    }
    // No second click reaches the ticker while the browser window loads. Disabling the ticker would
    // grey its tray menu and its open preferences dialogs for as long as the module takes.
    const PressBlock block(m_desktop);
    QPointer<SkinnedForm> window = browser;
    m_desktop.BrowserForm = browser;
    m_desktop.setBrowser(true);
    // The tab of the window looks pressed from now on, however it was pressed.
    if (row.Picture) {
        m_desktop.showPressedTab(QPoint(row.X, row.Y), *row.Picture);
    }
    m_windows.setModule(browser, module);
    if (!window || EndProgram::isEnding() || m_desktop.BrowserForm != window) {
        return;
    }
    // Hidden through the tray menu while it loaded: Show brings it back with the ticker.
    if (!m_desktop.bHide) {
        window->show();
        window->raise();
    }
    window->Tag = QStringLiteral("Parent=") + QString::number(row.Parent);
}

void TickerClicks::OpenBar()
{
    if (m_desktop.Browser()) {
        closeBrowser();
    }
    if (QPointer<SkinnedForm> old = m_windows.boardWindow()) {
        m_windows.setBoardWindow(nullptr);
        UnloadWindow(old);
    }
    QPointer<SkinnedForm> board = m_windows.newBoard();
    if (!board) {
        return;
    }
    m_windows.setBoardWindow(board);
    m_desktop.setBar(true);
    board->move(m_desktop.pos());
    m_windows.setModule(board, kBoardModule);
    // A second press while this one loaded put another board window in its place.
    if (!board || EndProgram::isEnding() || m_windows.boardWindow() != board) {
        return;
    }
    if (!m_desktop.bHide) {
        rollUp(m_desktop);
    }
    m_windows.Board(board);
    if (!board) {
        return;
    }
    // Hidden while it loaded or while the ticker rolled up: the board takes the ticker's place
    // hidden until Show where a tray icon can bring it back, else minimised on the task bar.
    if (!m_desktop.bHide) {
        board->show();
    } else if (!m_desktop.trayAvailable()) {
        board->setWindowState(board->windowState() | Qt::WindowMinimized);
        board->show();
    }
    m_desktop.hide();
}

void TickerClicks::drag(Qt::MouseButton button, bool setMouseIsDown)
{
    // A handler that waited (a window's module load) may have seen the button go up already: a
    // drag started then would follow the pointer until some later click.
    if (!(QGuiApplication::mouseButtons() & button) || !m_desktop.isVisible() || m_desktop.isClosing() ||
        EndProgram::isEnding()) {
        return;
    }
    if (setMouseIsDown) {
        // The release may reach a hover picture or the window manager rather than the window.
        m_desktop.MouseIsDown = true;
        qApp->installEventFilter(this);
    }
    m_windows.captionDrag(&m_desktop, button);
}

void TickerClicks::picOver_MouseDown(ImageControl* picture, Qt::MouseButton Button)
{
    QPointer<ImageControl> pressed = picture;
    // The pressed look follows the open browser window: a press that opens none (another
    // button's, one that finds no tab under it) leaves the look where it was.
    const QPointer<QWidget> open = m_desktop.BrowserForm;
    const bool looked = m_desktop.picTab && m_desktop.picTab->isVisible();
    const QPoint lookAt = looked ? m_desktop.picTab->pos() : QPoint();
    const QPixmap look = looked ? m_desktop.picTab->picture() : QPixmap();
    bool pressedLook = false;
    if (picture && tagAction(picture->Tag) == BrowserTab) {
        m_desktop.showPressedTab(picture->pos(), picture->picture());
        pressedLook = true;
    }
    Form_MouseDown(Button);
    if (pressedLook && !m_desktop.Browser()) {
        m_desktop.clearPressedTab();
    } else if (pressedLook && m_desktop.BrowserForm == open) {
        if (looked) {
            m_desktop.showPressedTab(lookAt, look);
        } else {
            m_desktop.clearPressedTab();
        }
    }
    m_desktop.unloadHoverPicture(pressed);
}

void TickerClicks::picImage_MouseDown(Qt::MouseButton Button)
{
    drag(Button, false);
}

void TickerClicks::picSound_Click()
{
    ImageControl* sound = m_desktop.picSound();
    if (!sound) {
        return;
    }
    const int t = Conversions::toSmallWholeNumber(sound->Tag).value_or(0);
    if (t == 1) {
        sound->setPicture(m_desktop.ilSound(4));
    } else if (t == 3) {
        sound->setPicture(m_desktop.ilSound(2));
    }
    const int tag = t == 1 ? 3 : 1;
    sound->Tag = QString::number(tag);
    gSoundOn = tag == 1;
    WriteSetting(QStringLiteral("General"), QStringLiteral("Sound"), tag);
}

void TickerClicks::picSound_MouseMove()
{
    ImageControl* sound = m_desktop.picSound();
    if (!sound) {
        return;
    }
    if (sound->Tag == QLatin1String("1")) {
        sound->setPicture(m_desktop.ilSound(2));
    } else if (sound->Tag == QLatin1String("3")) {
        sound->setPicture(m_desktop.ilSound(4));
    }
}

void TickerClicks::mqMarquee_HotSpotClick(MsgScroller* line, int Msg)
{
    if (!line) {
        return;
    }
    const QString key = line->ItemData(Msg).toString();
    const QString letter = key.left(1).toUpper();
    // Every key names its item by number; anything else opens nothing.
    const std::optional<int32_t> id = Conversions::toWholeNumber(QStringView(key).mid(1));
    if (!id) {
        return;
    }
    if (letter == QLatin1String("G")) {
        ShellOpen(DK_WB + QStringLiteral("?gid=") + QString::number(*id) + QStringLiteral("&tck=1&gtype=1"), 10);
    } else if (letter == QLatin1String("S")) {
        gStoryID = *id;
        ShellOpen(DK_WB + QStringLiteral("?tabid=NewsLetter&sid=") + QString::number(gStoryID) +
                      QStringLiteral("&tck=1"),
                  10);
        gStoryID = 0;
    } else if (letter == QLatin1String("M")) {
        messageBalloon(*id);
    } else if (letter == QLatin1String("P")) {
        promotion(*id);
    }
}

void TickerClicks::messageBalloon(int32_t id)
{
    const QList<MessageItem> messages = gMessages;
    for (const MessageItem& message : messages) {
        if (message.MessageId != id) {
            continue;
        }
        const InprocPtr<_DisplayMsg> popup = m_createPopup();
        if (popup) {
            // Modeless: the balloon closes by itself after 10 seconds.
            popup->popUpBalloon(Conversions::trimSpaces(message.Message), message.Title, vbInformation, true, 10, 8,
                                QStringLiteral("MS Sans Serif"), true, 0, 0, false, QString(), false, QString(), false,
                                QString(), &m_desktop, false, 1, QStringLiteral("Balloon"));
        }
        return;
    }
}

bool TickerClicks::isPromotionsTab(int32_t n) const
{
    const HotSpot* row = HotSpotRow(n);
    return row && RowOfWindow(*row, m_desktop.Module(), static_cast<const SkinnedForm*>(&m_desktop)) &&
           row->Action == BrowserTab && tabModule(m_desktop, *row) == kPromotionsModule;
}

void TickerClicks::promotion(int32_t id)
{
    // Rows of other windows move when those close, so the remembered row is checked each time.
    if (!isPromotionsTab(m_promoHotSpot)) {
        m_promoHotSpot = 0;
        for (int32_t n = 1; n <= gHotSpots.size(); ++n) {
            if (isPromotionsTab(n)) {
                m_promoHotSpot = n;
                break;
            }
        }
        if (m_promoHotSpot == 0) {
            return;
        }
    }
    m_desktop.CurrentHotSpot = m_promoHotSpot;
    m_desktop.OverHotSpot = true;
    gPromoID = id;
    // Whatever window is open, one window on the promotions module is what remains.
    closeBrowser();
    Form_MouseDown(Qt::LeftButton);
    gPromoID = 0;
}

bool TickerClicks::eventFilter(QObject* watched, QEvent* event)
{
    // Listening to the whole program only while the left button is down on the ticker.
    if (m_desktop.MouseIsDown && event->type() == QEvent::MouseButtonRelease) {
        Form_MouseUp();
    }
    return QObject::eventFilter(watched, event);
}

void TickerClicks::connectControls()
{
    m_heard.removeAll(nullptr);
    const auto firstTime = [this](QObject* control) {
        if (!control || m_heard.contains(control)) {
            return false;
        }
        m_heard.append(control);
        return true;
    };
    if (ImageControl* sound = m_desktop.picSound(); firstTime(sound)) {
        // The control keeps its moves from the window, whose hover would take the lit picture back.
        sound->setMouseTracking(true);
        connect(sound, &ImageControl::mouseMoved, this, [this] { picSound_MouseMove(); });
        connect(sound, &ImageControl::clicked, this, &TickerClicks::picSound_Click);
    }
    // The pressed look lets the pointer through to the tab beneath: hover and a second click
    // reach the tab, and that click closes its window.
    if (ImageControl* tab = m_desktop.picTab) {
        tab->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ControlArray<MsgScroller>& lines = *m_desktop.mqMarquee();
    for (int k = 1; k <= lines.UBound(); ++k) {
        MsgScroller* line = lines.at(k);
        if (!firstTime(line)) {
            continue;
        }
        connect(line, &MsgScroller::HotSpotClick, this,
                [this, line = QPointer<MsgScroller>(line)](int Msg) { mqMarquee_HotSpotClick(line, Msg); });
        connect(line, &MsgScroller::MouseMove, &m_desktop, &SkinnedForm::hoverReset);
    }
    ControlArray<ucFormattedLabel>& labels = *m_desktop.txt();
    for (int k = 1; k <= labels.UBound(); ++k) {
        if (ucFormattedLabel* label = labels.at(k); firstTime(label)) {
            connect(label, &ucFormattedLabel::MouseMove, &m_desktop, &SkinnedForm::hoverReset);
        }
    }
    ControlArray<ImageControl>& logos = *m_desktop.picImage();
    for (int k = 1; k <= logos.UBound(); ++k) {
        if (ImageControl* logo = logos.at(k); firstTime(logo)) {
            connect(logo, &ImageControl::mouseDown, this,
                    [this](Qt::MouseButton button, QPoint) { picImage_MouseDown(button); });
        }
    }
}
