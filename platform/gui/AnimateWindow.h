#pragma once

#include <QRect>
#include <QRegion>

#include <functional>

class QWidget;

// Synchronous window animations: each frame is applied, then the pacer waits with the event loop
// running, so host code, timers and clicks run during a slide. Each call returns when it is done.
namespace AnimateWindow {

// The pause after each frame. The default runs the event loop for `ms` milliseconds; tests install
// one that only pumps events, so slides finish at once.
using Pacer = std::function<void(int ms)>;
void setPacer(Pacer pacer); // an empty pacer puts the default back
void pace(int ms);

constexpr int FrameMs = 8;

// Calls `step` until it returns false, pacing `frameMs` after each step that returned true.
// False when the widget was destroyed meanwhile: the caller must not touch it then.
bool run(QWidget* widget, const std::function<bool()>& step, int frameMs = FrameMs);

// Frame-counted animations of about `durationMs`: progress runs from the first frame to exactly 1.
bool animate(QWidget* widget, int durationMs, const std::function<void(qreal progress)>& apply);
bool geometry(QWidget* widget, const QRect& from, const QRect& to, int durationMs);
bool opacity(QWidget* widget, qreal from, qreal to, int durationMs);
// `maskAt(progress)` gives the visible part; the last mask stays (clearMask() once fully shown).
bool mask(QWidget* widget, const std::function<QRegion(qreal progress)>& maskAt, int durationMs);

} // namespace AnimateWindow
