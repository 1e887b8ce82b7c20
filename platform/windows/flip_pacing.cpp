#include "platform/windows/flip_pacing.h"

#include <algorithm>
#include <cstdio>

std::int64_t FlipPacing::median(std::vector<std::int64_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool FlipPacing::refreshApart(std::int64_t intervalNs) {
    return intervalNs >= kShortestRefreshNs && intervalNs <= kLongestRefreshNs;
}

void FlipPacing::flipped(std::int64_t nowNs) {
    if (way_ != Way::learning) return;
    if (started_) intervals_.push_back(nowNs - lastNs_);
    started_ = true;
    lastNs_ = nowNs;
    if (intervals_.size() < kIntervals) return;
    flipMedianNs_ = median(intervals_);
    intervals_.clear();
    started_ = false;
    way_ = flipMedianNs_ < kWaitedNs ? Way::trying : Way::flipWaits;
}

void FlipPacing::waitedForVerticalBlank(std::int64_t nowNs) {
    if (way_ != Way::trying) return;
    if (started_) intervals_.push_back(nowNs - lastNs_);
    started_ = true;
    lastNs_ = nowNs;
    if (intervals_.size() < kIntervals) return;
    waitMedianNs_ = median(intervals_);
    intervals_.clear();
    way_ = refreshApart(waitMedianNs_) ? Way::verticalBlank : Way::ownClock;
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
                          "Pacing: Flip returns at once (%.2f ms apart in the black pause); each "
                          "frame waits for the vertical blank (%.1f ms apart)",
                          flipMs, waitMs);
            break;
        case Way::ownClock:
            std::snprintf(text, sizeof(text),
                          "Pacing: Flip returns at once (%.2f ms apart in the black pause) and so "
                          "does WaitForVerticalBlank (%.2f ms apart); frames on a steady 60 Hz "
                          "clock of the program's own",
                          flipMs, waitMs);
            break;
        default:
            std::snprintf(text, sizeof(text), "Pacing: still learning from the black pause");
    }
    return text;
}
