/*
 * Answers the pop-ups' questions about the screen from Qt's screen list and the pointer position.
 * current() returns the installed replacement when one is set, else a static real instance. The
 * methods are virtual, so an installed subclass supplies fixed values in their place.
 */
#include "PopupScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The height of a caption bar, which the full-screen client size leaves out.
constexpr int CaptionHeight = 20;

// The function-local static owns the installed screen; install replaces it, destroying the
// previous one.
std::unique_ptr<PopupScreen>& installed()
{
    static std::unique_ptr<PopupScreen> screen;
    return screen;
}

QScreen* screenUnderCursor()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // When the pointer lies on no screen, the primary screen is used instead.
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QSize PopupScreen::fullScreenClient() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    const QRect usable = screen->availableGeometry();
    // The right and bottom edges of the usable area are x + width and y + height; for example, a
    // usable area at 0,0 of 1920 by 1040 gives 1920 by 1020.
    return {usable.x() + usable.width(), usable.y() + usable.height() - CaptionHeight};
}

QRect PopupScreen::screenGeometry(QPoint point) const
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) {
        screen = screenUnderCursor();
    }
    return screen ? screen->geometry() : QRect();
}

QPoint PopupScreen::cursorPos() const
{
    return QCursor::pos();
}

const PopupScreen& PopupScreen::current()
{
    static const PopupScreen real;
    return installed() ? *installed() : real;
}

void PopupScreen::install(std::unique_ptr<PopupScreen> screen)
{
    installed() = std::move(screen);
}
