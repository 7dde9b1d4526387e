/*
 * Implements the base that balloon and alert windows share. Construction and destruction keep the
 * library's live-object count balanced, px turns twips into pixels, and makeButton builds hidden
 * buttons on a face colour. The close box changes picture only through showClose, which asks the
 * subclass's closePicture. unload ends the window exactly once, in a fixed order.
 */
#include "PopupWindow.h"

#include "CallByName.h"
#include "Globals.h"
#include "Twips.h"
#include "WinColor.h"
#include "WindowHints.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <limits>

// Alerts and balloons have no title bar and no task-bar entry.
PopupWindow::PopupWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    WindowHints::fixedFrame(this);
    Globals::addLiveObject();
}

PopupWindow::~PopupWindow()
{
    Globals::removeLiveObject();
}

int PopupWindow::px(qint64 twips)
{
    // Clamping to int first keeps a 64-bit length from wrapping when narrowed for
    // Twips::toPixelsX.
    const qint64 held = std::clamp<qint64>(twips, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return Twips::toPixelsX(static_cast<int>(held));
}

QRect PopupWindow::pxRect(qint64 left, qint64 top, qint64 width, qint64 height)
{
    return {px(left), px(top), px(width), px(height)};
}

QPushButton* PopupWindow::makeButton(QWidget* parent, const char* name, const QString& caption, quint32 face)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, WinColor::toQColor(face));
    button->setPalette(palette);
    button->hide();
    return button;
}

bool PopupWindow::callHostMember(const char* member, QVariantList& args)
{
    return CallByName::call(m_host.data(), member, args) == CallByName::Outcome::Called;
}

void PopupWindow::showClose(int state)
{
    // Nothing happens without a close box or when the state is unchanged, so repeated mouse moves
    // do not repaint the picture.
    if (!m_closeBox || m_closeState == state) {
        return;
    }
    m_closeState = state;
    m_closeBox->setPixmap(closePicture(state));
}

bool PopupWindow::unload()
{
    // The flag is set before aboutToUnload runs, so an unload reached again from inside it returns
    // false.
    if (m_unloaded) {
        return false;
    }
    m_unloaded = true;
    aboutToUnload();
    // Dropping the host first means no later host call can reach it.
    m_host.clear();
    hide();
    emit unloaded();
    // Deletion waits for the event loop, so a click handler that unloads the window can still
    // finish running on it.
    deleteLater();
    return true;
}
