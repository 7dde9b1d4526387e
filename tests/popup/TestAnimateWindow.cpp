/*
 * Tests AnimateWindow's stepping: geometry and opacity slides, the generic run loop, and the
 * default pacer. A recording pacer stores each requested pause, which lets the tests count frames.
 */
#include "AnimateWindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class AnimateWindowTest : public ::testing::Test
{
protected:
    QList<int> pauses;
    void SetUp() override
    {
        // Each pause is recorded and events are processed, so no frame really waits.
        AnimateWindow::setPacer([this](int ms) {
            pauses.append(ms);
            QCoreApplication::processEvents();
        });
    }
    void TearDown() override { AnimateWindow::setPacer({}); }
};

TEST_F(AnimateWindowTest, GeometryEndsExactlyAtItsTargetInFrameCountedSteps)
{
    QWidget w;
    const QRect from(0, 100, 200, 0);
    const QRect to(0, 0, 200, 101);
    // A duration of ten frames gives ten pauses, each one FrameMs long, and the last step lands
    // exactly on `to`.
    ASSERT_TRUE(AnimateWindow::geometry(&w, from, to, 10 * AnimateWindow::FrameMs));
    EXPECT_EQ(w.geometry(), to);
    EXPECT_EQ(pauses.size(), 10);
    EXPECT_EQ(pauses.value(0), AnimateWindow::FrameMs);

    pauses.clear();
    // A duration of zero still takes one step, which goes straight to the end value.
    ASSERT_TRUE(AnimateWindow::opacity(&w, 0, 1, 0));
    EXPECT_EQ(pauses.size(), 1);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
}

TEST_F(AnimateWindowTest, RunStopsWhenTheStepSaysDoneOrTheWindowGoes)
{
    QWidget w;
    int steps = 0;
    // run calls the step until it returns false and pauses only between steps, so five steps give
    // four pauses.
    EXPECT_TRUE(AnimateWindow::run(&w, [&] { return ++steps < 5; }));
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(pauses.size(), 4);

    auto* doomed = new QWidget;
    steps = 0;
    // run returns false when the widget is deleted during the loop, and it stops calling the step.
    EXPECT_FALSE(AnimateWindow::run(doomed, [&] {
        if (++steps == 3) {
            delete doomed;
        }
        return true;
    }));
    EXPECT_EQ(steps, 3);
}

TEST_F(AnimateWindowTest, TheDefaultPacerKeepsTheEventLoopRunning)
{
    AnimateWindow::setPacer({});
    QWidget w;
    bool timerRan = false;
    // A zero-delay timer only fires if the default pacer lets the event loop run between steps.
    QTimer::singleShot(0, [&] { timerRan = true; });
    int steps = 0;
    AnimateWindow::run(
        &w, [&] { return ++steps < 3; }, 1);
    EXPECT_TRUE(timerRan);
}

} // namespace
