#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class CTimer;

// An error a worker class raises, with its number, source and description.
struct AutomationError : std::runtime_error
{
    AutomationError(qint32 number, QString source, QString description)
        : std::runtime_error(description.toStdString()), Number(number), Source(std::move(source)),
          Description(std::move(description))
    {}
    qint32 Number;
    QString Source;
    QString Description;
};

// Numbered timers under one Timer event that carries the timer's number.
class CTimers : public QObject
{
    Q_OBJECT
public:
    // The automation base for errors an interface defines.
    static constexpr qint32 kErrorNumber = qint32(0x80040000u);

    CTimers();
    ~CTimers() override;

    qint16 Count() const { return m_count; }
    // Adds a stopped timer numbered Count + 1 and returns that number.
    qint16 Add();
    // Adds num + 1 timers; num must lie between 1 and 199.
    void BulkLoad(qint16& num);
    // The timer numbered Index (1-based).
    std::shared_ptr<CTimer> Item(qint16 Index) const;
    void RaiseTimerEvent(qint16 Index) { emit Timer(Index); }

signals:
    void Timer(qint16 Index);

private:
    qint16 m_count = 0;
    std::vector<std::shared_ptr<CTimer>> m_timers;
    qint16 m_key = 0;
};
