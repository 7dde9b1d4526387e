/*
 * Implements the shared skinned window. It paints the skin and runs the hot-spot hover, which sets
 * the pointer and shows a hover picture for the row under it. A hover pass runs on moves, on show
 * and on presses away from the last hit row; each pass first resets the sound button and hover
 * pictures and ends with hoverDone. Closing runs the query and unload handlers, and deletion is
 * held back until they return.
 */
#include "SkinnedForm.h"

#include "Conversions.h"
#include "CrossWindowPress.h"
#include "WindowBuilder.h"
#include "WindowHints.h"
#include "mMain.h"

#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

SkinnedForm::SkinnedForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Every window calls this; install creates the filter only once per application.
    CrossWindowPress::install();
    setMouseTracking(true);
    lblcoordenates = new QLabel(this);
    lblcoordenates->setTextFormat(Qt::PlainText);
    lblcoordenates->setFont(QFont(QStringLiteral("Lucida Console")));
    lblcoordenates->setAutoFillBackground(true);
    lblcoordenates->hide();
}

SkinnedForm::~SkinnedForm() = default;

void SkinnedForm::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    // Any value other than 99 brings back the default pointer.
    if (pointer == 99) {
        setCursor(MouseIcon);
    } else {
        unsetCursor();
    }
}

void SkinnedForm::setSkinPicture(const QPixmap& picture)
{
    picSkin = picture;
    update();
}

int32_t SkinnedForm::parentFromTag() const
{
    const auto sensitivity = m_rules.parentKeyIgnoresCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int32_t parent = 0;
    // A later Parent pair overrides an earlier one, and a missing or non-numeric value gives 0.
    for (const QString& pair : Tag.split(u'|')) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0 || pair.left(eq).compare(QLatin1String("Parent"), sensitivity) != 0) {
            continue;
        }
        parent = Conversions::toWholeNumber(pair.mid(eq + 1)).value_or(0);
    }
    return parent;
}

void SkinnedForm::unloadHoverPictures()
{
    picOver.UnloadAll();
}

bool SkinnedForm::soundTagQualifies(const ImageControl& sound) const
{
    // The builder read the same Tag with the same conversion.
    return m_rules.soundTagMustBeNumber ? Conversions::settingNumber(sound.Tag).has_value() : !sound.Tag.isEmpty();
}

void SkinnedForm::hoverReset()
{
    if (ImageControl* sound = picSound(); sound && soundTagQualifies(*sound)) {
        // The plain picture is picked by the Tag's number, or by 0 when the Tag does not convert.
        sound->setPicture(ilSound(Conversions::settingNumber(sound->Tag).value_or(0)));
    }
    unloadHoverPictures();
}

void SkinnedForm::Form_MouseMove(QPoint position)
{
    hoverReset();
    const int32_t parent = parentFromTag();

    // Only rows of this window with this Parent count. Each such row that misses the pointer
    // clears the hover state, so with no hit the state ends cleared.
    for (int32_t i = 1; i <= gHotSpots.size(); ++i) {
        const HotSpot* row = HotSpotRow(i);
        if (!row || !RowOfWindow(*row, m_moduleId, this) || row->Parent != parent) {
            continue;
        }
        if (!row->hRgn.contains(position)) {
            CurrentHotSpot = 0;
            OverHotSpot = false;
            setMousePointer(0);
            continue;
        }
        if (OverHotSpot && CurrentHotSpot == i) {
            break;
        }
        CurrentHotSpot = i;
        OverHotSpot = true;
        setMousePointer(99);
        if (row->Picture) {
            // Only one hover picture exists at a time; the new one takes the next index in
            // picOver.
            unloadHoverPictures();
            auto* picture = new ImageControl(this);
            picOver.Load(picture);
            picture->move(row->X, row->Y);
            // The Tag carries the row's Action, for example "Action=7".
            picture->Tag = QStringLiteral("Action=") + QString::number(row->Action);
            picture->setToolTip(PlainToolTip(row->Tip));
            picture->setPicture(*row->Picture);
            connect(picture, &ImageControl::mouseDown, this,
                    [this, picture](Qt::MouseButton button, QPoint) { hoverPictureMouseDown(picture, button); });
            picture->show();
            picture->raise();
        }
        break;
    }

    // When the coordinates label is shown, it follows the pointer in client pixels.
    if (lblcoordenates && lblcoordenates->isVisible()) {
        lblcoordenates->setText(QStringLiteral("X = %1 Y = %2").arg(position.x()).arg(position.y()));
        lblcoordenates->adjustSize();
    }
    hoverDone();
}

HotSpot* SkinnedForm::currentRow()
{
    HotSpot* row = OverHotSpot ? HotSpotRow(CurrentHotSpot) : nullptr;
    // The stored number may now name another window's row, so ownership is checked again before
    // the row is used.
    return row && RowOfWindow(*row, m_moduleId, this) ? row : nullptr;
}

void SkinnedForm::hoverForPress(QPoint position)
{
    const HotSpot* row = currentRow();
    if (!row || !row->hRgn.contains(position)) {
        Form_MouseMove(position);
    }
}

void SkinnedForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Another window may have turned the sounds on or off while this one was hidden.
    if (ImageControl* sound = picSound(); sound && m_shownBefore && soundTagQualifies(*sound)) {
        const int tag = gSoundOn ? 1 : 3;
        sound->Tag = QString::number(tag);
        sound->setPicture(ilSound(tag));
    }
    m_shownBefore = true;
    Form_MouseMove(mapFromGlobal(QCursor::pos()));
}

void SkinnedForm::releaseHotSpots()
{
    RemoveWindowHotSpots(m_moduleId, this);
    ReleaseSavedObjects(*this);
}

void SkinnedForm::hoverPictureMouseDown(ImageControl*, Qt::MouseButton) {}

void SkinnedForm::unloadHoverPicture(const ImageControl* picture)
{
    // Walks down from UBound and unloads every index that holds this picture.
    for (int k = picOver.UBound(); picture && k >= 1; --k) {
        if (picOver.at(k) == picture) {
            picOver.Unload(k);
        }
    }
}

void SkinnedForm::mouseMoveEvent(QMouseEvent* event)
{
    Form_MouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void SkinnedForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void SkinnedForm::paintEvent(QPaintEvent*)
{
    // The saved pen and brush go back into the surface; nothing else is drawn but the skin.
    if (!SavedPens.isEmpty() && SavedPens.first()) {
        hDC.pen = *SavedPens.first();
    }
    if (!SavedBrushes.isEmpty() && SavedBrushes.first()) {
        hDC.brush = *SavedBrushes.first();
    }
    if (!picSkin.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, picSkin);
    }
}

void ReleaseSavedObjects(SkinnedForm& Form)
{
    Form.SavedPens.clear();
    Form.SavedBrushes.clear();
}

void SkinnedForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    // m_closing is never cleared, so every later close is accepted and does nothing.
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_inClose = true;
    // The guard skips the remaining steps if a handler destroyed the window.
    const QPointer<SkinnedForm> self(this);
    Form_QueryUnload();
    if (self) {
        Form_Unload();
    }
    if (self) {
        m_inClose = false;
        if (m_deleteWhenClosed) {
            deleteLater();
        }
    }
}

void SkinnedForm::unload()
{
    // Inside closeEvent only a mark is left; closeEvent deletes the window once both handlers have
    // returned.
    if (m_inClose) {
        m_deleteWhenClosed = true;
        return;
    }
    const QPointer<SkinnedForm> self(this);
    // close() runs closeEvent before returning, and the guard covers a handler that destroyed the
    // window.
    close();
    if (self) {
        deleteLater();
    }
}

void SkinnedForm::goAway(bool tray)
{
    if (tray) {
        setAway(true);
        hide();
    } else {
        // The minimise path leaves the away state alone; only the tray path calls setAway(true).
        setWindowState(windowState() | Qt::WindowMinimized);
    }
}

void SkinnedForm::comeBack()
{
    WindowHints::showNormal(this);
    setAway(false);
}

void UnloadWindow(QWidget* window)
{
    const QPointer<QWidget> guard = window;
    // A skinned window goes through unload so its close handlers finish before deletion. Any other
    // window is closed and then deleted later, each step guarded against a close that destroyed
    // it.
    if (auto* form = qobject_cast<SkinnedForm*>(window)) {
        form->unload();
        return;
    }
    if (guard) {
        guard->close();
    }
    if (guard) {
        guard->deleteLater();
    }
}
