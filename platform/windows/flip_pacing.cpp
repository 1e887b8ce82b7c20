/*
 * Chooses from the spacing of time stamps which wait paces the show. It gathers 24 intervals
 * between flips and, unless these look like refreshes, 24 more between waits for the vertical
 * blank. A call that does not belong to the current stage is ignored, so the outcome stands.
 */
#include "platform/windows/flip_pacing.h"

#include <algorithm>
#include <cstdio>

// Sorts its own copy, so the caller's order is kept. Of 24 values it takes [12], the upper of the
// middle two; the list must not be empty.
std::int64_t FlipPacing::median(std::vector<std::int64_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool FlipPacing::steadyRefreshes(std::vector<std::int64_t> intervals) {
    std::sort(intervals.begin(), intervals.end());
    const std::size_t n = intervals.size();
    const std::int64_t middle = intervals[n / 2];
    // For 24 intervals this is [18] less [6], so six stray values at either end do not count.
    // Around a middle of 16.7 ms the spread may reach 0.83 ms.
    const std::int64_t spread = intervals[3 * n / 4] - intervals[n / 4];
    return middle >= kShortestRefreshNs && middle <= kLongestRefreshNs && spread * 20 <= middle;
}

void FlipPacing::flipped(std::int64_t nowNs) {
    if (way_ != Way::learning) return;
    // The first call only sets the starting moment: 24 intervals take 25 flips.
    if (started_) intervals_.push_back(nowNs - lastNs_);
    started_ = true;
    lastNs_ = nowNs;
    if (intervals_.size() < kIntervals) return;
    flipMedianNs_ = median(intervals_);
    way_ = steadyRefreshes(intervals_) ? Way::flipWaits : Way::trying;
    intervals_.clear();
    // Otherwise the first interval of the next stage would run from a flip to a wait.
    started_ = false;
}

void FlipPacing::waitedForVerticalBlank(std::int64_t nowNs) {
    if (way_ != Way::trying) return;
    if (started_) intervals_.push_back(nowNs - lastNs_);
    started_ = true;
    lastNs_ = nowNs;
    if (intervals_.size() < kIntervals) return;
    waitMedianNs_ = median(intervals_);
    way_ = steadyRefreshes(intervals_) ? Way::verticalBlank : Way::ownClock;
    intervals_.clear();
}

std::string FlipPacing::description() const {
    char text[240];
    const double flipMs = flipMedianNs_ / 1e6, waitMs = waitMedianNs_ / 1e6;
    switch (way_) {
        case Way::flipWaits:
            std::snprintf(text, sizeof(text),
                          "Pacing: Flip waits for the refresh (%.1f ms apart in the black pause)",
                          flipMs);
            break;
        case Way::verticalBlank:
            std::snprintf(text, sizeof(text),
                          "Pacing: Flip does not wait for the refresh (%.2f ms apart in the black "
                          "pause); each frame waits for the vertical blank (%.1f ms apart)",
                          flipMs, waitMs);
            break;
        case Way::ownClock:
            std::snprintf(text, sizeof(text),
                          "Pacing: Flip does not wait for the refresh (%.2f ms apart in the black "
                          "pause), nor does WaitForVerticalBlank (%.2f ms apart); frames on a "
                          "steady 60 Hz clock of the program's own",
                          flipMs, waitMs);
            break;
        default:
            std::snprintf(text, sizeof(text), "Pacing: still learning from the black pause");
    }
    return text;
}
