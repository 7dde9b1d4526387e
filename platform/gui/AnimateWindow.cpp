/*
 * Runs window animations frame by frame on the caller's stack. run calls a step and then waits one
 * frame through pace, which uses an installed pacer or a nested event loop. animate turns a
 * duration into a frame count and passes each step the fraction done, and geometry, opacity and
 * mask map that fraction onto the widget. Each returns false when the widget was destroyed
 * meanwhile.
 */
#include "AnimateWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace AnimateWindow {
namespace {

Pacer& pacer()
{
    static Pacer p;
    return p;
}

void defaultPace(int ms)
{
    if (ms <= 0) {
        // Zero or less means no wait: pending events are handled once and the next frame follows
        // at once.
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void setPacer(Pacer p)
{
    pacer() = std::move(p);
}

void pace(int ms)
{
    if (const auto& p = pacer()) {
        p(ms);
    } else {
        defaultPace(ms);
    }
}

bool run(QWidget* widget, const std::function<bool()>& step, int frameMs)
{
    // The QPointer turns null when the widget is deleted during a paced wait, so the loop stops
    // instead of calling step on a freed widget.
    const QPointer<QWidget> guard(widget);
    while (guard && step()) {
        pace(frameMs);
    }
    return !guard.isNull();
}

bool animate(QWidget* widget, int durationMs, const std::function<void(qreal)>& apply)
{
    // Integer division drops a partial frame; a duration shorter than FrameMs still gives one
    // frame, which applies t = 1 at once.
    const int frames = qMax(1, durationMs / FrameMs);
    int frame = 0;
    return run(widget, [&] {
        if (frame == frames) {
            return false;
        }
        ++frame;
        apply(qreal(frame) / frames);
        return true;
    });
}

bool geometry(QWidget* widget, const QRect& from, const QRect& to, int durationMs)
{
    const auto lerp = [](int a, int b, qreal t) { return a + qRound((b - a) * t); };
    // The start rectangle is set before the first frame, because the first applied fraction is
    // already above zero.
    widget->setGeometry(from);
    return animate(widget, durationMs, [&](qreal t) {
        widget->setGeometry(QRect(QPoint(lerp(from.left(), to.left(), t), lerp(from.top(), to.top(), t)),
                                  QSize(lerp(from.width(), to.width(), t), lerp(from.height(), to.height(), t))));
    });
}

bool opacity(QWidget* widget, qreal from, qreal to, int durationMs)
{
    widget->setWindowOpacity(from);
    return animate(widget, durationMs, [&](qreal t) { widget->setWindowOpacity(from + (to - from) * t); });
}

bool mask(QWidget* widget, const std::function<QRegion(qreal)>& maskAt, int durationMs)
{
    return animate(widget, durationMs, [&](qreal t) { widget->setMask(maskAt(t)); });
}

} // namespace AnimateWindow
