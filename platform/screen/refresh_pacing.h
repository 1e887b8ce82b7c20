// How the show's 60 frames a second meet the display's refreshes.
//
// The display's own timestamps of the refreshes that showed the black pause
// give its true rate. Near a whole multiple m of 60 Hz (within half a
// percent) every frame goes on every m-th refresh, so each stays on screen
// for the same time. Elsewhere (144 Hz, 165 Hz) each frame goes on the first
// refresh at or after its moment on a steady 60 Hz clock, so frames keep the
// show's speed in a fixed cadence of refreshes. Without usable timestamps the
// show keeps its own clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/own_clock.h"

// A refresh as the display stamps it: its counter and when it began, in
// microseconds of the monotonic clock.
struct RefreshStamp {
    std::uint64_t msc;
    std::int64_t ustUs;
};

struct PacingChoice {
    enum class Kind { ownClock, everyRefresh, showClock };
    Kind kind = Kind::ownClock;
    int every = 0;         // everyRefresh: a frame every `every` refreshes
    double refreshHz = 0;  // as measured; 0 when unknown
    std::string why;       // ownClock: why the display's refresh is not used
};

// How far the display's rate may be from a multiple of the show's and still carry it.
constexpr double kLockTolerance = 0.005;
// Refreshes the display must stamp before its rate is trusted.
constexpr std::size_t kStampsToLearn = 40;

// The display's refresh rate from its stamps (a least-squares line through
// time against counter, so a stall that skips refreshes does not bend it);
// 0 when they are too few, do not advance, or go backwards.
double measuredRefreshHz(const std::vector<RefreshStamp>& stamps);

// The pacing for a display whose refreshes were stamped so; `forceLock`
// carries the show on every refresh whatever its rate (for tests on virtual
// displays with a made-up refresh).
PacingChoice choosePacing(const std::vector<RefreshStamp>& stamps, bool forceLock = false);

// The line on standard error that says how the show paces.
std::string describePacing(const PacingChoice& choice, const std::string& path);

// The refresh each frame goes on, given when the frames before it went on.
class RefreshSchedule {
  public:
    RefreshSchedule() = default;
    explicit RefreshSchedule(const PacingChoice& choice);

    // The refresh the next frame is to go on.
    std::uint64_t nextTarget() const;
    // The frame asked for went on at this refresh (perhaps a later one than
    // asked for, after a stall).
    void shown(const RefreshStamp& stamp);
    // Forget the past: the next frame goes on the next refresh.
    void restart(const RefreshStamp& last);

  private:
    PacingChoice choice_;
    double periodUs_ = 0;
    bool started_ = false;
    RefreshStamp last_ = {};
    // showClock: the steady 60 Hz clock, anchored at a refresh: frame n after
    // the anchor is due at anchorUs_ + n / 60 s.
    double anchorUs_ = 0;
    std::uint64_t framesSinceAnchor_ = 0;
};
