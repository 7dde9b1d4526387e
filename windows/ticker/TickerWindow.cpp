/*
 * Gives the ticker window's helpers a TickerWindow whose members are lambdas. Each lambda captures
 * only the window's address and reads the marquee lines, the module cache entry, the browser flag
 * and the tray object at the moment it is called, so a helper always sees the current state rather
 * than a copy. The board window is reached through the global gBarForm, not through the window.
 */
#include "TickerWindow.h"

#include "MsgScroller.h"
#include "TrayIcon.h"
#include "WindowBuilder.h"
#include "frmBar.h"
#include "frmDesktop.h"
#include "mMain.h"

#include <QPointer>

namespace {

// The guard is emptied before the window is unloaded, so code that runs during the unload already
// finds no window there.
void unload(QPointer<QWidget>& window)
{
    QWidget* w = window.data();
    window = nullptr;
    UnloadWindow(w);
}

} // namespace

TickerWindow describeTickerWindow(frmDesktop& desktop)
{
    frmDesktop* d = &desktop;
    return {
        .form = [d]() -> QObject* { return d; },
        .marqueeUBound = [d] { return d->mqMarquee()->UBound(); },
        .marquee = [d](int k) { return d->mqMarquee()->at(k); },
        .marqueeTag = [d](int k) { return ControlTag(d->mqMarquee()->at(k)); },
        .moduleObjects =
            [d] {
                // Before the first load the index is -1, and an index past the cache's end also
                // gives an empty list instead of a read out of range.
                const qsizetype index = d->ModuleIndex;
                return index >= 0 && index < gModules.size() ? gModules.at(index).Objects : QList<ModuleObject>();
            },
        .hasBoardWindow = [] { return !gBarForm.isNull(); },
        .Bar = [d] { return d->Bar(); },
        .boardToBarForm =
            [] {
                if (gBarForm) {
                    gBarForm->Board();
                }
            },
        .unloadBoardWindow =
            [] {
                // gBarForm is emptied first; the local guard keeps the window so that it can still
                // be unloaded.
                QPointer<QWidget> board = gBarForm.data();
                gBarForm = nullptr;
                unload(board);
            },
        .hasBrowserWindow = [d] { return !d->BrowserForm.isNull(); },
        .Browser = [d] { return d->Browser(); },
        .unloadBrowserWindow = [d] { unload(d->BrowserForm); },
        .ShowBalloon =
            [d](int Icon, const QString& Text, const QString& Title, int Milliseconds) {
                if (d->oNotifex) {
                    d->oNotifex->ShowBalloon(Icon, Text, Title, Milliseconds);
                }
            },
    };
}
