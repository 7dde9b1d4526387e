#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

// A timer without a window: raises Timer on the thread that started it, every Interval ms,
// until it is stopped. Hold it in a std::shared_ptr: while it runs, the thread's timer registry
// keeps a reference, so a running timer lives on until its owner stops it (Disable).
class CTimer : public QObject, public std::enable_shared_from_this<CTimer>
{
    Q_OBJECT
public:
    CTimer() = default;
    ~CTimer() override;

    // The period in ms; takes effect at the next start. 0 or less: the timer never starts.
    qint32 Interval = 2000;
    // Free for the owner.
    QVariant Tag;

    bool Enabled() const { return m_enabled; }
    // True restarts a running timer and starts a stopped one; False stops it.
    void setEnabled(bool activateIt);
    // Sets Interval and starts the timer anew.
    void EnableTimer(qint32 mInterval);
    void Enable();
    void Disable();
    void Reset();
    void RaiseTimer_Event() { emit Timer(); }

    // Set by CTimers::Add: the timer's number in its collection and the collection's number.
    qint32 TimerIndex = 0;
    qint32 ParentKey = 0;

signals:
    void Timer();

private:
    bool CreateTimer();
    bool DestroyTimer();

    qint32 m_timerId = 0;
    bool m_enabled = false;
};
