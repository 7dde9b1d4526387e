#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class MsgScroller;

// One timer for the marquee lines of a window that move at the same interval. They all move on
// the same tick, so the window paints them together once: on X every paint costs a round trip to
// the server and a flush. Lives as a child of the window and stops when no line is left; a
// stopped tick registers no timer.
class ScrollTick : public QObject
{
    Q_OBJECT

public:
    // The tick of that interval in the line's window, made when there is none; running while the
    // line is on it. interval > 0.
    static ScrollTick* join(MsgScroller* line, int interval);
    ~ScrollTick() override;
    // Takes the line off; the timer stops with the last line.
    void leave(MsgScroller* line);

    int interval() const { return m_timer.interval(); }
    bool contains(const MsgScroller* line) const;
    qsizetype lineCount() const { return m_lines.size(); }
    const QTimer& timer() const { return m_timer; }
    // Moves every line on it once, as the timer does.
    void tick();

private:
    ScrollTick(QObject* window, int interval);

    QTimer m_timer{this};
    QList<QPointer<MsgScroller>> m_lines;
};
