#include "ScrollTick.h"

#include "MsgScroller.h"
#include "ServerFrame.h"

#include <algorithm>

ScrollTick::ScrollTick(QObject* window, int interval) : QObject(window)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &ScrollTick::tick);
}

ScrollTick::~ScrollTick()
{
    // Only a line moved out of the window outlives it: it goes on with the tick of its new window.
    for (const QPointer<MsgScroller>& line : std::as_const(m_lines)) {
        if (line)
            QMetaObject::invokeMethod(line.data(), &MsgScroller::followWindow, Qt::QueuedConnection);
    }
}

ScrollTick* ScrollTick::join(MsgScroller* line, int interval)
{
    QWidget* window = line->window();
    ScrollTick* found = nullptr;
    for (ScrollTick* tick : window->findChildren<ScrollTick*>(Qt::FindDirectChildrenOnly)) {
        if (tick->interval() == interval) {
            found = tick;
            break;
        }
    }
    if (!found)
        found = new ScrollTick(window, interval);
    if (!found->contains(line))
        found->m_lines.append(line);
    // A line joining a running tick takes its phase: the tick is not restarted.
    if (!found->m_timer.isActive())
        found->m_timer.start();
    return found;
}

void ScrollTick::leave(MsgScroller* line)
{
    m_lines.removeIf([line](const QPointer<MsgScroller>& l) { return l.isNull() || l == line; });
    if (m_lines.isEmpty())
        m_timer.stop();
}

bool ScrollTick::contains(const MsgScroller* line) const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(), [line](const QPointer<MsgScroller>& l) { return l == line; });
}

void ScrollTick::tick()
{
    // Every line moves before the window gets to paint, so one paint covers them all.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (MsgScroller* line = m_lines[i])
            line->tmrScroll_Timer();
    }
    // Lines drawn on the X server queue their requests: one flush for them all.
    ServerFrame::flush();
}
