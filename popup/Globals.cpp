#include "Globals.h"

#include <QWidget>

#include <atomic>

namespace Globals {
namespace {
qint16 g_lastSlot = 0;
std::atomic<int> g_live{0};
} // namespace

void MakeTopMost(QWidget* hwnd)
{
    if (!hwnd || hwnd->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        return;
    }
    // Changing the flags of a shown window hides it; show it again where it was.
    const bool wasVisible = hwnd->isVisible();
    hwnd->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) {
        hwnd->show();
    }
}

void PlaySound(qint16 SndID)
{
    Q_UNUSED(SndID);
}

qint16 lastAlertSlot()
{
    return g_lastSlot;
}

void setLastAlertSlot(qint16 slot)
{
    g_lastSlot = slot;
}

void addLiveObject()
{
    ++g_live;
}

void removeLiveObject()
{
    --g_live;
}

int liveObjects()
{
    return g_live;
}

} // namespace Globals
