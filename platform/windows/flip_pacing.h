// How the DirectDraw way keeps to the display where Flip returns before the
// refresh (Wine's DirectDraw, some drivers): learnt from the black pause's
// flips, which draw nothing and so come back as fast as Flip lets them.
//
// Flips that return a refresh apart, steadily, need nothing more. Any others
// (far faster than a refresh, or uneven: a busy machine makes Wine's flips
// take 8 ms, yet they wait for nothing) are followed by a wait for the
// vertical blank, tried for a while: if those waits return steadily a refresh
// apart they pace the show, else the steady 60 Hz clock of the backend's own
// does. Times in nanoseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FlipPacing {
  public:
    enum class Way { learning, flipWaits, trying, verticalBlank, ownClock };

    // Intervals looked at before each choice: about half the black pause.
    static constexpr std::size_t kIntervals = 24;
    // Refreshes from 50 to 160 Hz count as a display's.
    static constexpr std::int64_t kShortestRefreshNs = 6'250'000;
    static constexpr std::int64_t kLongestRefreshNs = 20'000'000;

    // A flip returned at `nowNs`.
    void flipped(std::int64_t nowNs);
    // A wait for the vertical blank, tried after a flip, returned at `nowNs`.
    void waitedForVerticalBlank(std::int64_t nowNs);

    Way way() const { return way_; }
    // For the debugger line, once the way is chosen.
    std::string description() const;

  private:
    // The median of the intervals, and whether they keep within 5 % of it
    // (their middle half does): a display's refreshes do.
    static std::int64_t median(std::vector<std::int64_t> values);
    static bool steadyRefreshes(std::vector<std::int64_t> intervals);

    Way way_ = Way::learning;
    std::int64_t lastNs_ = 0;
    bool started_ = false;
    std::vector<std::int64_t> intervals_;
    std::int64_t flipMedianNs_ = 0;
    std::int64_t waitMedianNs_ = 0;
};
