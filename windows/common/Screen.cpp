/*
 * Returns the injected provider's rectangle when one is set, else the primary screen's geometry,
 * or 0,0 1024×768 when there is no primary screen.
 */
#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <utility>

namespace Screen {
namespace {
std::function<QRect()>& provider()
{
    static std::function<QRect()> p;
    return p;
}
} // namespace

QRect geometry()
{
    if (provider()) {
        return provider()();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void setGeometryProvider(std::function<QRect()> p)
{
    provider() = std::move(p);
}

} // namespace Screen
