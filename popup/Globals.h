#pragma once

#include <QtGlobal>

class QWidget;

// Routines and state shared by the balloon and the alert windows.
namespace Globals {

// Keeps the window above all windows that are not top-most; position and size stay.
void MakeTopMost(QWidget* hwnd);
// Sounds are not played by the pop-ups.
void PlaySound(qint16 SndID);

// The last slot taken by a slide-in alert (0 to 8), shared by all alerts of the process.
qint16 lastAlertSlot();
void setLastAlertSlot(qint16 slot);

// Objects and windows of the library alive now; the library may be unloaded only at 0.
void addLiveObject();
void removeLiveObject();
int liveObjects();

} // namespace Globals
