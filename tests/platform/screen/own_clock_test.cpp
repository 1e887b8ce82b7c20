// The steady clock a backend keeps where the display gives no refresh: one
// tick per show frame, late frames caught up within a tick, longer stalls
// never raced through.
#include "platform/screen/own_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

TEST(OwnClock, TicksSteadilyCatchesUpWithinATickAndTakesALongStallFromNow) {
    struct Step {
        std::int64_t now;
        std::int64_t tick;
    };
    const Step steps[] = {
        {1000, 1010},                // the first tick is one period from now
        {1010, 1020},                // on time
        {1025, 1030},                // late, but within a tick: the cadence holds
        {1031, 1040}, {1050, 1050},  // a whole tick late: due at once, still in cadence
        {1075, 1085},  // a stall of more than a tick: from now, the frames missed stay missed
        {1080, 1095},  // early: the next tick after the last, never sooner
    };
    OwnClock<std::int64_t> clock(10);
    for (const Step& step : steps) EXPECT_EQ(clock.nextTick(step.now), step.tick) << step.now;
    clock.restart();
    EXPECT_EQ(clock.nextTick(2000), 2010);
}

TEST(OwnClock, KeepsTheShowsRateInEveryBackendsUnitOfTime) {
    using Clock = std::chrono::steady_clock;
    OwnClock<Clock::time_point, std::chrono::nanoseconds> nanoseconds{
        std::chrono::nanoseconds(1'000'000'000 / kShowRate)};
    const Clock::time_point start{};
    Clock::time_point tick = nanoseconds.nextTick(start);
    for (int frame = 1; frame < kShowRate; ++frame) tick = nanoseconds.nextTick(tick);
    // 60 ticks of 16,666,666 ns: a second, short by the 40 ns the period rounds off.
    EXPECT_EQ((tick - start).count(), 999'999'960);

    OwnClock<double> milliseconds{1000.0 / kShowRate};
    double at = milliseconds.nextTick(0.0);
    for (int frame = 1; frame < kShowRate; ++frame) at = milliseconds.nextTick(at);
    EXPECT_NEAR(at, 1000.0, 1e-9);
    EXPECT_EQ(kShowRate, 60);
}

}  // namespace
