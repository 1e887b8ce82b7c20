// How the show chooses to pace its frames from the display's refresh stamps,
// and on which refreshes its frames then go.
#include "platform/screen/refresh_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

using Kind = PacingChoice::Kind;

// Stamps of `count` refreshes of a display at `hz`, starting at counter 1000,
// each time off by up to `jitterUs` (uniform), and refresh `stallAt` (if not
// 0) followed by `stallLength` refreshes that show nothing new.
std::vector<RefreshStamp> stampsOf(double hz, std::size_t count, double jitterUs = 0,
                                   std::size_t stallAt = 0, std::uint64_t stallLength = 0) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-jitterUs, jitterUs);
    std::vector<RefreshStamp> stamps;
    std::uint64_t msc = 1000;
    for (std::size_t i = 0; i < count; ++i) {
        if (stallAt && i == stallAt) msc += stallLength;
        const double us = 5e6 + static_cast<double>(msc) * 1e6 / hz + jitter(random);
        stamps.push_back({msc, static_cast<std::int64_t>(std::llround(us))});
        ++msc;
    }
    return stamps;
}

TEST(RefreshPacing, TheChoiceFollowsTheMeasuredRate) {
    struct Case {
        double hz;
        Kind kind;
        int every;
    };
    const Case cases[] = {
        {59.94, Kind::everyRefresh, 1},  {60.00, Kind::everyRefresh, 1},
        {60.05, Kind::everyRefresh, 1},  {59.71, Kind::everyRefresh, 1},  // 0.48 % slow
        {60.29, Kind::everyRefresh, 1},                                   // 0.48 % fast
        {59.65, Kind::showClock, 0},                                      // 0.58 % slow
        {60.35, Kind::showClock, 0},                                      // 0.58 % fast
        {119.88, Kind::everyRefresh, 2}, {120.00, Kind::everyRefresh, 2},
        {180.00, Kind::everyRefresh, 3}, {239.76, Kind::everyRefresh, 4},
        {144.00, Kind::showClock, 0},    {165.00, Kind::showClock, 0},
        {75.00, Kind::showClock, 0},     {62.50, Kind::showClock, 0},  // a virtual X server's
        {56.60, Kind::showClock, 0},     {50.00, Kind::showClock, 0},
        {30.00, Kind::showClock, 0},
    };
    for (const Case& c : cases) {
        // A quiet desktop's jitter of the stamps does not move the choice.
        const PacingChoice choice = choosePacing(stampsOf(c.hz, 60, 300));
        EXPECT_EQ(choice.kind, c.kind) << c.hz << " Hz";
        EXPECT_EQ(choice.every, c.every) << c.hz << " Hz";
        EXPECT_NEAR(choice.refreshHz, c.hz, c.hz * 0.0005) << c.hz << " Hz";
    }
}

TEST(RefreshPacing, StampsThatCannotBeTrustedKeepTheShowsOwnClock) {
    struct Case {
        const char* name;
        std::vector<RefreshStamp> stamps;
        const char* why;
    };
    std::vector<RefreshStamp> frozenCounter = stampsOf(60, 60);
    for (RefreshStamp& s : frozenCounter) s.msc = 5;
    std::vector<RefreshStamp> noTimes = stampsOf(60, 60);
    for (RefreshStamp& s : noTimes) s.ustUs = 0;
    std::vector<RefreshStamp> backwards = stampsOf(60, 60);
    backwards[30].ustUs = backwards[10].ustUs;
    const Case cases[] = {
        {"none", {}, "stamped 0 of the first 40"},
        {"too few", stampsOf(60, kStampsToLearn - 1), "stamped 39 of the first 40"},
        {"counter stands still", frozenCounter, "do not advance"},
        {"no times", noTimes, "do not advance"},
        {"time goes back", backwards, "do not advance"},
        {"a made-up rate", stampsOf(5000, 60), "not a refresh rate"},
    };
    for (const Case& c : cases) {
        const PacingChoice choice = choosePacing(c.stamps);
        EXPECT_EQ(choice.kind, Kind::ownClock) << c.name;
        EXPECT_NE(choice.why.find(c.why), std::string::npos) << c.name << ": " << choice.why;
        EXPECT_NE(describePacing(choice, "X11").find("own 60 Hz clock: " + choice.why),
                  std::string::npos)
            << c.name;
    }
}

TEST(RefreshPacing, AStallThatSkipsRefreshesDoesNotBendTheMeasuredRate) {
    const PacingChoice choice = choosePacing(stampsOf(59.94, 71, 500, 35, 7));
    EXPECT_EQ(choice.kind, Kind::everyRefresh);
    EXPECT_NEAR(choice.refreshHz, 59.94, 0.03);
}

TEST(RefreshPacing, TheLockCanBeForcedOnAVirtualDisplaysMadeUpRate) {
    const PacingChoice choice = choosePacing(stampsOf(62.5, 60), true);
    EXPECT_EQ(choice.kind, Kind::everyRefresh);
    EXPECT_EQ(choice.every, 1);
}

TEST(RefreshPacing, TheLineOnStandardErrorSaysHowTheShowPaces) {
    PacingChoice every{Kind::everyRefresh, 2, 119.88, ""};
    EXPECT_EQ(describePacing(every, "Present on X11"),
              "Display: pacing on the display's refresh at 119.88 Hz, a frame every 2nd refresh "
              "(Present on X11)");
    every.every = 1;
    every.refreshHz = 59.94;
    EXPECT_EQ(describePacing(every, "Present on X11"),
              "Display: pacing on the display's refresh at 59.94 Hz, a frame every refresh "
              "(Present on X11)");
    const PacingChoice clock{Kind::showClock, 0, 144, ""};
    EXPECT_NE(describePacing(clock, "vsync").find("at 144.00 Hz, not a multiple of 60 Hz"),
              std::string::npos);
}

// Runs `frames` frames on a display at `hz` whose refreshes come exactly
// when expected (apart from a stall of `stallLength` refreshes before frame
// `stallAt`) and counts how many refreshes each frame stays on screen.
std::map<std::uint64_t, int> refreshesPerFrame(double hz, int frames, int stallAt = -1,
                                               std::uint64_t stallLength = 0) {
    const PacingChoice choice = choosePacing(stampsOf(hz, 60));
    RefreshSchedule schedule(choice);
    const double periodUs = 1e6 / hz;
    auto at = [&](std::uint64_t msc) {
        return RefreshStamp{msc, static_cast<std::int64_t>(std::llround(5e6 + msc * periodUs))};
    };
    schedule.restart(at(2000));
    std::uint64_t previous = 2000;
    std::map<std::uint64_t, int> counts;
    for (int frame = 0; frame < frames; ++frame) {
        std::uint64_t target = schedule.nextTarget();
        EXPECT_GT(target, previous);
        if (frame == stallAt)
            target += stallLength;
        else
            ++counts[target - previous];
        schedule.shown(at(target));
        previous = target;
    }
    return counts;
}

TEST(RefreshPacing, EveryFrameStaysOnScreenForTheSameNumberOfRefreshes) {
    struct Case {
        double hz;
        std::map<std::uint64_t, int> counts;  // refreshes a frame: frames, over 3600 frames
    };
    const Case cases[] = {
        {59.94, {{1, 3600}}},
        {60.05, {{1, 3600}}},
        {120.00, {{2, 3600}}},
        {180.00, {{3, 3600}}},
        // 2.4 and 2.75 refreshes a frame: a fixed cadence of 2 and 3.
        {144.00, {{2, 2160}, {3, 1440}}},
        {165.00, {{2, 900}, {3, 2700}}},
        // Slower than the show: every frame once, the show at the display's pace.
        {56.60, {{1, 3600}}},
    };
    for (const Case& c : cases) EXPECT_EQ(refreshesPerFrame(c.hz, 3600), c.counts) << c.hz << " Hz";
}

TEST(RefreshPacing, AfterAStallTheFramesGoOnInTheirCadenceWithoutCatchingUp) {
    // 59.94 Hz: after six lost refreshes the next frame simply goes on the next one.
    EXPECT_EQ(refreshesPerFrame(59.94, 600, 300, 6), (std::map<std::uint64_t, int>{{1, 599}}));
    // 144 and 165 Hz: the 60 Hz clock starts again from the late frame, be it
    // one refresh late or many; no frame after it gets a short turn.
    for (const double hz : {144.0, 165.0})
        for (const std::uint64_t stall : {1, 2, 10}) {
            const auto counts = refreshesPerFrame(hz, 600, 300, stall);
            for (const auto& [refreshes, frames] : counts)
                EXPECT_TRUE(refreshes == 2 || refreshes == 3)
                    << hz << " Hz, stall of " << stall << ": " << frames << " frames of "
                    << refreshes << " refreshes";
        }
}

}  // namespace
