/*
 * Decides from a run of refresh stamps how frames follow the display, then names the refresh each
 * frame should go on. choosePacing measures the rate with a straight-line fit and picks a fixed
 * step, a 60 Hz clock mapped onto refreshes, or a reason for doing neither, which describePacing
 * puts into words. RefreshSchedule takes that choice: nextTarget gives the counter value to aim
 * for, and shown has to be told the frame's stamp afterwards, since the next target is counted
 * from it.
 */
#include "platform/screen/refresh_pacing.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kShowFrameUs = 1e6 / kShowRate;
// A frame due this close before a refresh still goes on it: the clock's
// moments that fall right on a refresh must not flicker between two.
constexpr double kDueSlack = 0.125;

std::string hz(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f Hz", rate);
    return text;
}

// A step of 1 is worded by the caller, and rates up to 1000 Hz give at most 17, so "th" suits the
// rest.
std::string ordinal(int n) {
    if (n == 2) return "2nd";
    if (n == 3) return "3rd";
    return std::to_string(n) + "th";
}

}  // namespace

double measuredRefreshHz(const std::vector<RefreshStamp>& stamps) {
    if (stamps.size() < 8) return 0;
    // One counter or time that fails to grow throws out the whole series.
    for (std::size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i].msc <= stamps[i - 1].msc || stamps[i].ustUs <= stamps[i - 1].ustUs) return 0;
    // Least squares of time against counter, both taken from the first stamp.
    const double n = static_cast<double>(stamps.size());
    double sumX = 0, sumY = 0;
    for (const RefreshStamp& s : stamps) {
        sumX += static_cast<double>(s.msc - stamps.front().msc);
        sumY += static_cast<double>(s.ustUs - stamps.front().ustUs);
    }
    const double meanX = sumX / n, meanY = sumY / n;
    double sxx = 0, sxy = 0;
    for (const RefreshStamp& s : stamps) {
        const double x = static_cast<double>(s.msc - stamps.front().msc) - meanX;
        const double y = static_cast<double>(s.ustUs - stamps.front().ustUs) - meanY;
        sxx += x * x;
        sxy += x * y;
    }
    if (sxx <= 0 || sxy <= 0) return 0;
    // The slope is microseconds per refresh: 16667 gives about 60 Hz.
    return 1e6 / (sxy / sxx);
}

PacingChoice choosePacing(const std::vector<RefreshStamp>& stamps, bool forceLock) {
    PacingChoice choice;
    if (stamps.size() < kStampsToLearn) {
        choice.why = "the display stamped " + std::to_string(stamps.size()) + " of the first " +
                     std::to_string(kStampsToLearn) + " refreshes";
        return choice;
    }
    const double rate = measuredRefreshHz(stamps);
    if (rate == 0) {
        choice.why = "the display's refresh stamps do not advance";
        return choice;
    }
    choice.refreshHz = rate;
    if (rate < 20 || rate > 1000) {
        choice.why = "the display's stamps give " + hz(rate) + ", not a refresh rate";
        return choice;
    }
    // Forcing skips only the comparison with 60 Hz; the stamps must still have given a rate from
    // 20 to 1000.
    if (forceLock) {
        choice.kind = PacingChoice::Kind::everyRefresh;
        choice.every = 1;
        return choice;
    }
    // 120 Hz gives 2, and 59.94 Hz gives 1, off by 0.001; below 30 Hz the result is 0, which the
    // first test keeps out of the division.
    const int every = static_cast<int>(std::lround(rate / kShowRate));
    if (every >= 1 && std::fabs(rate / (every * kShowRate) - 1) <= kLockTolerance) {
        choice.kind = PacingChoice::Kind::everyRefresh;
        choice.every = every;
        return choice;
    }
    choice.kind = PacingChoice::Kind::showClock;
    return choice;
}

std::string describePacing(const PacingChoice& choice, const std::string& path) {
    switch (choice.kind) {
        case PacingChoice::Kind::everyRefresh:
            return "Display: pacing on the display's refresh at " + hz(choice.refreshHz) + ", " +
                   (choice.every == 1 ? std::string("a frame every refresh")
                                      : "a frame every " + ordinal(choice.every) + " refresh") +
                   " (" + path + ")";
        case PacingChoice::Kind::showClock:
            return "Display: pacing on the display's refresh at " + hz(choice.refreshHz) +
                   ", not a multiple of 60 Hz: each frame goes on the first refresh at or after "
                   "its time on a 60 Hz clock (" +
                   path + ")";
        case PacingChoice::Kind::ownClock:
            break;
    }
    return "Display: pacing on its own 60 Hz clock: " + choice.why + " (" + path + ")";
}

RefreshSchedule::RefreshSchedule(const PacingChoice& choice)
    : choice_(choice), periodUs_(choice.refreshHz > 0 ? 1e6 / choice.refreshHz : 0) {}

std::uint64_t RefreshSchedule::nextTarget() const {
    if (!started_) return 0;
    if (choice_.kind == PacingChoice::Kind::everyRefresh)
        return last_.msc + static_cast<std::uint64_t>(choice_.every);
    if (choice_.kind != PacingChoice::Kind::showClock || periodUs_ <= 0) return last_.msc + 1;
    // At 144 Hz, right after a restart: due in 16667 us, which is 2.4 refreshes of 6944 us, less
    // the slack 2.275, so 3 ahead; the frame after that is due 1.8 refreshes on and goes 2 ahead.
    const double dueUs = anchorUs_ + static_cast<double>(framesSinceAnchor_ + 1) * kShowFrameUs;
    const double refreshes = (dueUs - static_cast<double>(last_.ustUs)) / periodUs_;
    const double ahead = std::ceil(refreshes - kDueSlack);
    return last_.msc + static_cast<std::uint64_t>(ahead < 1 ? 1 : ahead);
}

void RefreshSchedule::shown(const RefreshStamp& stamp) {
    if (!started_) return restart(stamp);
    if (choice_.kind == PacingChoice::Kind::showClock) {
        // A frame that went on a later refresh than asked (a stall), or a
        // whole show frame late (a display slower than the show): the 60 Hz
        // clock starts again from it rather than hurrying the next frames on
        // in shorter turns.
        const bool late = stamp.msc > nextTarget();
        // Counted only now, as nextTarget above adds this frame itself.
        ++framesSinceAnchor_;
        const double dueUs = anchorUs_ + static_cast<double>(framesSinceAnchor_) * kShowFrameUs;
        if (late || static_cast<double>(stamp.ustUs) > dueUs + kShowFrameUs) return restart(stamp);
    }
    // The anchor stays where it was, so rounding to whole refreshes does not add up.
    last_ = stamp;
}

// The stamp becomes both the last one shown and the zero of the 60 Hz clock, so the next frame is
// due one show frame after it.
void RefreshSchedule::restart(const RefreshStamp& last) {
    started_ = true;
    last_ = last;
    anchorUs_ = static_cast<double>(last.ustUs);
    framesSinceAnchor_ = 0;
}
