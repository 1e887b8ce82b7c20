// How the DirectDraw way chooses its pacing from the black pause's flips.
#include "platform/windows/flip_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Way = FlipPacing::Way;

// Feeds `count` flips (or waits) `apartNs` apart from `startNs`, every other
// interval longer by `unevenNs` and the next shorter by as much; returns the
// moment after the last.
std::int64_t feed(FlipPacing& pacing, bool waits, int count, std::int64_t apartNs,
                  std::int64_t startNs = 1'000'000'000, std::int64_t unevenNs = 0) {
    std::int64_t now = startNs;
    for (int i = 0; i < count; ++i, now += apartNs + (i % 2 ? unevenNs : -unevenNs))
        waits ? pacing.waitedForVerticalBlank(now) : pacing.flipped(now);
    return now;
}

TEST(FlipPacing, ChoosesFromTheBlackPausesFlipsAndThenTheWaits) {
    const struct {
        const char* what;
        std::int64_t flipApartNs, flipUnevenNs, waitApartNs, waitUnevenNs;
        Way way;
        const char* line;
    } cases[] = {
        {"a flip that waits for a 60 Hz refresh", 16'666'667, 50'000, 0, 0, Way::flipWaits,
         "Pacing: Flip waits for the refresh (16.7 ms apart in the black pause)"},
        {"a 144 Hz display's", 6'944'444, 0, 0, 0, Way::flipWaits,
         "Pacing: Flip waits for the refresh (6.9 ms apart in the black pause)"},
        {"Wine: 1,100 flips a second, and a vertical blank that waits", 900'000, 0, 16'666'667, 0,
         Way::verticalBlank,
         "Pacing: Flip does not wait for the refresh (0.90 ms apart in the black pause); each "
         "frame waits for the vertical blank (16.7 ms apart)"},
        {"neither waits", 900'000, 0, 20'000, 0, Way::ownClock,
         "Pacing: Flip does not wait for the refresh (0.90 ms apart in the black pause), nor "
         "does WaitForVerticalBlank (0.02 ms apart); frames on a steady 60 Hz clock of the "
         "program's own"},
        // Wine on a busy machine (load 38): flips that take 8 ms of work, unevenly.
        {"flips slowed unevenly by a busy machine", 8'000'000, 2'000'000, 20'000, 0, Way::ownClock,
         nullptr},
        {"a vertical blank slower than any display's", 900'000, 0, 40'000'000, 0, Way::ownClock,
         nullptr},
        {"uneven waits for the vertical blank", 900'000, 0, 16'666'667, 3'000'000, Way::ownClock,
         nullptr},
    };
    for (const auto& c : cases) {
        FlipPacing pacing;
        // One interval short of the choice, the pacing is still learning.
        feed(pacing, false, FlipPacing::kIntervals, c.flipApartNs, 0, c.flipUnevenNs);
        EXPECT_EQ(pacing.way(), Way::learning) << c.what;
        FlipPacing chosen;
        feed(chosen, false, FlipPacing::kIntervals + 1, c.flipApartNs, 0, c.flipUnevenNs);
        if (c.way != Way::flipWaits) {
            ASSERT_EQ(chosen.way(), Way::trying) << c.what;
            feed(chosen, true, FlipPacing::kIntervals + 1, c.waitApartNs, 0, c.waitUnevenNs);
        }
        EXPECT_EQ(chosen.way(), c.way) << c.what;
        if (c.line) {
            EXPECT_EQ(chosen.description(), c.line) << c.what;
        }
    }
}

// A few slow flips (the mode switch settling) do not hide a flip that returns at once.
TEST(FlipPacing, TheMedianIgnoresAFewSlowFlips) {
    FlipPacing pacing;
    std::int64_t now = feed(pacing, false, 5, 120'000'000);
    feed(pacing, false, FlipPacing::kIntervals - 3, 800'000, now);
    EXPECT_EQ(pacing.way(), Way::trying);
}

// Once chosen, later flips change nothing.
TEST(FlipPacing, TheChoiceStands) {
    FlipPacing pacing;
    const std::int64_t now = feed(pacing, false, FlipPacing::kIntervals + 1, 16'666'667);
    feed(pacing, false, 100, 100'000, now);
    feed(pacing, true, 100, 100'000, now);
    EXPECT_EQ(pacing.way(), Way::flipWaits);
}

}  // namespace
