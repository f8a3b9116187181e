// The tick's timer on the event loop: periodic, restarted by a new interval,
// silent while disabled.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "MachineDeadline.h"
#include "platform/process/Timer.h"

using namespace kuvelo;

namespace {

// Upper bound for a wait, not an expected duration: each wait returns at the first timeout, so a
// passing run doesn't use it up.
const int kDeadlineMs = test::MachineDeadlineMs(5000);

TEST(TimerTest, RunsPeriodicallyOnceEnabled)
{
    Timer timer(20);
    QSignalSpy timeouts(&timer, &Timer::timeout);
    timer.setEnabled(true);
    QElapsedTimer waited;
    waited.start();
    // One wait ends at the next timeout, so three of them take several rounds; the elapsed check
    // ends the loop if the timer stops.
    while (timeouts.count() < 3 && waited.elapsed() < kDeadlineMs)
        timeouts.wait(kDeadlineMs);
    EXPECT_GE(timeouts.count(), 3) << "it fired once and stopped";
}

TEST(TimerTest, ANewIntervalCountsFromTheChange)
{
    Timer timer(150);
    QSignalSpy timeouts(&timer, &Timer::timeout);
    timer.setEnabled(true);
    // Uses up 100 of the 150 ms: a countdown that survived the change would fire about 50 ms
    // later, far below 400.
    QTest::qWait(100);
    QElapsedTimer sinceChange;
    sinceChange.start();
    timer.setInterval(400);
    ASSERT_TRUE(timeouts.wait(kDeadlineMs));
    EXPECT_GE(sinceChange.elapsed(), 400) << "the old countdown went on";
    EXPECT_EQ(timeouts.count(), 1);
}

TEST(TimerTest, DisabledItIsSilent)
{
    Timer timer(30);
    QSignalSpy timeouts(&timer, &Timer::timeout);
    timer.setEnabled(true);
    ASSERT_TRUE(timeouts.wait(kDeadlineMs));
    timer.setEnabled(false);
    // Counted after disabling, so earlier timeouts don't matter.
    const int before = timeouts.count();
    // A proof that nothing comes: ten intervals.
    QTest::qWait(300);
    EXPECT_EQ(timeouts.count(), before);
}

}  // namespace
