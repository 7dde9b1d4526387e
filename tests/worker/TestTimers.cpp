/*
 * Checks CTimer, which emits Timer once each period while it is enabled; the MTimer thread-timer
 * functions; and CTimers, a collection numbered from 1 that relays each member's tick together
 * with its index. The tests fix the rules. The period defaults to 2000 ms and a period of zero or
 * less never starts, while enabling a running timer again restarts its period. A running timer
 * stays alive without its owner until Disable, ticks with no registered owner or collection stop
 * the underlying timer, and BulkLoad and Item report failures as AutomationError.
 */
#include "CTimer.h"
#include "CTimers.h"
#include "MTimer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What a tick may take on a busy machine; the waits end as soon as it comes.
constexpr int kPatientMs = 60000;

TEST(CTimerTest, StartsStoppedWithItsDefaultPeriod)
{
    auto timer = std::make_shared<CTimer>();
    EXPECT_EQ(timer->Interval, 2000);
    EXPECT_FALSE(timer->Enabled());
}

TEST(CTimerTest, IntervalOfZeroOrLessNeverStarts)
{
    // A period of zero or less leaves the timer disabled even after setEnabled(true), and no tick
    // comes.
    for (const qint32 interval : {0, -5}) {
        auto timer = std::make_shared<CTimer>();
        int ticks = 0;
        QObject::connect(timer.get(), &CTimer::Timer, [&] { ++ticks; });
        timer->Interval = interval;
        timer->setEnabled(true);
        EXPECT_FALSE(timer->Enabled());
        QTest::qWait(30);
        EXPECT_EQ(ticks, 0);
    }
}

TEST(CTimerTest, EnablingTwiceRestartsThePeriodWithoutASecondTimer)
{
    auto timer = std::make_shared<CTimer>();
    int ticks = 0;
    QElapsedTimer clock;
    qint64 firstTick = -1;
    QObject::connect(timer.get(), &CTimer::Timer, [&] {
        if (++ticks == 1) {
            firstTick = clock.elapsed();
        }
    });
    timer->Interval = 100;
    timer->setEnabled(true);
    QTest::qWait(60);
    clock.start();
    timer->setEnabled(true); // restarts: the first tick is now 100 ms away again
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 1; }, kPatientMs));
    // Measured from the restart, so that a slow machine can only make the tick later. A coarse
    // timer may fire up to 5 % early.
    EXPECT_GE(firstTick, 90) << "the tick of the first start came through";
    timer->Disable();
    const int seen = ticks;
    QTest::qWait(250);
    EXPECT_EQ(ticks, seen); // one timer, now stopped: nothing ticks on
}

TEST(CTimerTest, StoppingInsideTheHandlerEndsTheTicks)
{
    int ticks = 0;
    {
        auto timer = std::make_shared<CTimer>();
        CTimer* raw = timer.get();
        // The raw pointer is captured so that the handler holds no shared_ptr that would keep the
        // timer alive.
        QObject::connect(raw, &CTimer::Timer, [&ticks, raw] {
            ++ticks;
            raw->Disable();
        });
        // EnableTimer sets Interval as well as starting the timer.
        timer->EnableTimer(10);
        EXPECT_EQ(timer->Interval, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, kPatientMs));
        EXPECT_FALSE(timer->Enabled());
    }
    // The shared_ptr is gone and the timer disabled itself in its first tick, so no further tick
    // arrives.
    QTest::qWait(60);
    EXPECT_EQ(ticks, 1);
}

TEST(CTimerTest, ARunningTimerOutlivesItsOwnersReference)
{
    int ticks = 0;
    std::weak_ptr<CTimer> weak;
    {
        auto timer = std::make_shared<CTimer>();
        QObject::connect(timer.get(), &CTimer::Timer, [&] { ++ticks; });
        timer->EnableTimer(10);
        weak = timer;
    }
    // The last shared_ptr was dropped, yet the timer keeps ticking; something holds it while it is
    // enabled, and Disable releases that hold, so the weak pointer expires.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, kPatientMs));
    ASSERT_FALSE(weak.expired());
    weak.lock()->Disable();
    EXPECT_TRUE(weak.expired());
}

TEST(CTimerTest, ATickForAnUnregisteredTimerKillsThatTimer)
{
    // A tick for an id that was never registered returns without throwing.
    EXPECT_NO_THROW(MTimer::TimerProc(987654));
    // A thread timer that no CTimer registered: its first tick finds no owner and stops it.
    const qint32 id = MTimer::SetTimer(10);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(MTimer::TimerRuns(id));
    EXPECT_TRUE(QTest::qWaitFor([id] { return !MTimer::TimerRuns(id); }, kPatientMs));
}

TEST(CTimersTest, AddNumbersTheTimersAndTheirTicksCarryTheNumber)
{
    CTimers timers;
    // Numbering starts at 1 and follows the order of Add calls.
    EXPECT_EQ(timers.Add(), 1);
    EXPECT_EQ(timers.Add(), 2);
    EXPECT_EQ(timers.Count(), 2);
    EXPECT_FALSE(timers.Item(2)->Enabled());
    std::vector<qint16> ticks;
    QObject::connect(&timers, &CTimers::Timer, [&](qint16 index) {
        ticks.push_back(index);
        // Disabling inside the handler makes exactly one tick reach the list.
        timers.Item(index)->Disable();
    });
    timers.Item(2)->EnableTimer(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticks.empty(); }, kPatientMs));
    EXPECT_EQ(ticks, std::vector<qint16>{2});
}

TEST(CTimersTest, TicksOfATimerWhoseCollectionIsGoneAreDropped)
{
    std::shared_ptr<CTimer> orphan;
    {
        CTimers timers;
        timers.Add();
        orphan = timers.Item(1);
        orphan->EnableTimer(10);
    }
    // Destroying the collection does not disable its timers.
    ASSERT_TRUE(orphan->Enabled());
    QTest::qWait(60); // its ticks find no collection and kill the timer
    std::weak_ptr<CTimer> weak = orphan;
    orphan.reset();
    EXPECT_FALSE(weak.expired()); // still registered: only its owner's Disable removes it
    weak.lock()->Disable();
}

TEST(CTimersTest, BulkLoadAndItemErrors)
{
    struct Case
    {
        qint16 num;
        int added; // -1: the BulkLoad error
    };
    // BulkLoad adds num + 1 timers: 199 gives 200 and 1 gives 2. A num of 200 would make 201, over
    // the limit of 200; 0 and negative values are refused as well. Each refusal leaves the
    // collection empty.
    for (const Case c : {Case{199, 200}, Case{1, 2}, Case{200, -1}, Case{0, -1}, Case{-3, -1}}) {
        SCOPED_TRACE(c.num);
        CTimers timers;
        qint16 num = c.num;
        if (c.added < 0) {
            try {
                timers.BulkLoad(num);
                ADD_FAILURE() << "no error";
            } catch (const AutomationError& e) {
                EXPECT_EQ(e.Number, qint32(0x80040000u));
                EXPECT_EQ(e.Source, "CTimers.BulkLoad");
                EXPECT_EQ(e.Description, "No more than 200 times allowed per class");
            }
            EXPECT_EQ(timers.Count(), 0);
        } else {
            timers.BulkLoad(num);
            EXPECT_EQ(timers.Count(), c.added);
        }
    }
    CTimers timers;
    timers.Add();
    try {
        // With one timer, index 2 does not exist, and Item throws rather than returning null.
        timers.Item(2);
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number, qint32(0x80040000u));
        EXPECT_EQ(e.Source, "CTimers.Item");
        EXPECT_EQ(e.Description, "Index does not Exist");
    }
}

} // namespace
