#pragma once

#include "ModuleObjects.h"

#include <QList>
#include <QString>

#include <functional>

class MsgScroller;
class QObject;
class frmDesktop;

// What the ticker window's helpers (its two polling cycles) need of it. Each member is read afresh
// after every pump; a helper calls only the members it names.
struct TickerWindow
{
    // The window that the worker and the pop-ups call back (DoneWebService, MsgBack).
    std::function<QObject*()> form = {};

    // The marquee lines mqMarquee(1 to UBound), each tagged "Reference=<object position from 1>"
    // in the window's module; a hole gives nullptr.
    std::function<int()> marqueeUBound = {};
    std::function<MsgScroller*(int k)> marquee = {};
    std::function<QString(int k)> marqueeTag = {};
    // The objects of the window's module cache entry.
    std::function<QList<ModuleObject>()> moduleObjects = {};

    // The open board window (gBarForm) and the flag it clears when it goes back to the ticker;
    // boardToBarForm hands it the new records, unloadBoardWindow also sets gBarForm to none.
    // The same for the browser window.
    std::function<bool()> hasBoardWindow = {};
    std::function<bool()> Bar = {};
    std::function<void()> boardToBarForm = {};
    std::function<void()> unloadBoardWindow = {};
    std::function<bool()> hasBrowserWindow = {};
    std::function<bool()> Browser = {};
    std::function<void()> unloadBrowserWindow = {};

    // The tray icon's balloon (oNotifex.ShowBalloon).
    std::function<void(int Icon, const QString& Text, const QString& Title, int Milliseconds)> ShowBalloon = {};
};

// The ticker window as its helpers see it.
TickerWindow describeTickerWindow(frmDesktop& desktop);
