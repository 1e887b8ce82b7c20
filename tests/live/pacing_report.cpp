// How evenly the show's frames reach a display, from the logs of a real run.
//
//   pacing-report presents LOG
// LOG holds the times of a run's presents on the show's own 60 Hz clock (the
// present probe's, one a line, microseconds). Against simulated displays of
// 59.94, 60, 60.05, 120, 144 and 165 Hz it counts, per minute, the frames
// never shown, shown longer than their share and shown for a wrong number of
// refreshes:
// - own clock: the presents as they came; the display shows, at each
//   refresh, the newest picture it has;
// - display refresh: the same frames paced as the program paces them on the
//   display's refresh (refresh_pacing.h), each handed over as late after the
//   refresh that showed its predecessor as the run's present came after its
//   clock's tick. A frame handed over after its refresh's deadline goes on
//   the next one; those stalls are counted apart.
// Each display is tried at 8 phases against the run; the counts are their mean.
//
//   pacing-report stamps LOG
// LOG is the program's own (DEMO_PRESENT_LOG): a line per refresh the display
// stamped for a picture, "counter time-us target skipped paced". Over the
// paced part it counts the frames on their target refresh, the frames that
// went on a later one (stalls), pictures skipped, and refreshes between frames.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/refresh_pacing.h"

namespace {

constexpr double kTickUs = 1e6 / 60;
// How long before its refresh the X server needs a picture.
constexpr double kDeadlineUs = 1000;
constexpr int kPhases = 8;

struct Counts {
    double never = 0, tooLong = 0, wrong = 0, stalls = 0;
    Counts& operator+=(const Counts& o) {
        never += o.never, tooLong += o.tooLong, wrong += o.wrong, stalls += o.stalls;
        return *this;
    }
};

// The refreshes a frame may stay on screen at this rate: m at a multiple of 60 Hz, else the
// two whole numbers around rate / 60.
bool rightLength(int refreshes, double hz, int& most) {
    const double share = hz / 60;
    const double near = std::round(share);
    if (std::fabs(share / near - 1) <= kLockTolerance) {
        most = static_cast<int>(near);
        return refreshes == most;
    }
    most = static_cast<int>(std::ceil(share));
    return refreshes == static_cast<int>(std::floor(share)) || refreshes == most;
}

Counts tally(const std::vector<int>& refreshesPerFrame, double hz) {
    Counts c;
    for (int n : refreshesPerFrame) {
        int most = 0;
        const bool right = rightLength(n, hz, most);
        if (n == 0) ++c.never;
        if (n > most) ++c.tooLong;
        if (!right) ++c.wrong;
    }
    return c;
}

// The display latches the newest present at each refresh.
Counts ownClock(const std::vector<double>& presents, double hz, double phaseUs) {
    const double period = 1e6 / hz;
    std::vector<int> shown(presents.size(), 0);
    std::size_t newest = 0;
    for (double r = presents.front() + phaseUs; r < presents.back(); r += period) {
        while (newest + 1 < presents.size() && presents[newest + 1] <= r) ++newest;
        if (presents[newest] <= r) ++shown[newest];
    }
    // The first and last frames lie at the edges of the run.
    shown.erase(shown.begin());
    shown.pop_back();
    return tally(shown, hz);
}

// The same frames paced on the display's refresh.
Counts displayRefresh(const std::vector<double>& presents, double hz, double phaseUs) {
    const double period = 1e6 / hz;
    // How late each present came after its tick on the run's own clock.
    std::vector<double> lateness(presents.size(), 0);
    double tick = presents.front();
    for (std::size_t k = 1; k < presents.size(); ++k) {
        tick += kTickUs;
        if (presents[k] - tick > kTickUs) tick = presents[k];  // the clock starts again
        lateness[k] = std::max(0.0, presents[k] - tick);
    }
    std::vector<RefreshStamp> learnt;
    for (std::uint64_t i = 0; i < 50; ++i)
        learnt.push_back({i, static_cast<std::int64_t>(std::llround(i * period))});
    RefreshSchedule schedule(choosePacing(learnt));
    auto timeOf = [&](std::uint64_t msc) { return phaseUs + static_cast<double>(msc) * period; };
    std::uint64_t msc = 100;
    schedule.restart({msc, static_cast<std::int64_t>(timeOf(msc))});
    // The refresh each frame went on, and whether it was handed over too late for its own.
    std::vector<std::uint64_t> went = {msc};
    std::vector<bool> stalled = {false};
    for (std::size_t k = 1; k < presents.size(); ++k) {
        const double handed = timeOf(msc) + lateness[k];
        std::uint64_t target = schedule.nextTarget();
        const bool late = handed + kDeadlineUs > timeOf(target);
        if (late)
            target =
                static_cast<std::uint64_t>(std::ceil((handed + kDeadlineUs - phaseUs) / period));
        msc = target;
        went.push_back(msc);
        stalled.push_back(late);
        schedule.shown({msc, static_cast<std::int64_t>(timeOf(msc))});
    }
    // A frame stays until the next is on screen; one whose successor stalled
    // stays longer because of the stall, and is counted apart.
    std::vector<int> shown;
    Counts c;
    for (std::size_t k = 0; k + 1 < went.size(); ++k) {
        if (stalled[k + 1]) {
            ++c.stalls;
            continue;
        }
        shown.push_back(static_cast<int>(went[k + 1] - went[k]));
    }
    c += tally(shown, hz);
    return c;
}

std::vector<double> readPresents(const char* path) {
    std::ifstream in(path);
    std::vector<double> presents;
    double us = 0;
    while (in >> us) presents.push_back(us);
    return presents;
}

int presentsReport(const char* path) {
    const std::vector<double> presents = readPresents(path);
    if (presents.size() < 600) {
        std::fprintf(stderr, "%s: %zu presents, too few to tell\n", path, presents.size());
        return 1;
    }
    const double minutes = (presents.back() - presents.front()) / 60e6;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < presents.size(); ++i) gaps.push_back(presents[i] - presents[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    std::printf("%zu presents over %.2f min; interval median %.2f ms, p1 %.2f ms, p99 %.2f ms\n",
                presents.size(), minutes * 1, gaps[gaps.size() / 2] / 1000,
                gaps[gaps.size() / 100] / 1000, gaps[gaps.size() * 99 / 100] / 1000);
    std::printf(
        "per minute, mean of %d phases: never shown / shown too long / wrong number of "
        "refreshes\n",
        kPhases);
    std::printf("%9s  %-26s  %-26s %s\n", "display", "own clock", "display refresh",
                "stalls (apart)");
    for (double hz : {59.94, 60.0, 60.05, 120.0, 144.0, 165.0}) {
        Counts own, paced;
        for (int p = 0; p < kPhases; ++p) {
            const double phase = p * (1e6 / hz) / kPhases;
            own += ownClock(presents, hz, phase);
            paced += displayRefresh(presents, hz, phase);
        }
        const double per = kPhases * minutes;
        std::printf("%6.2f Hz  %7.1f / %7.1f / %7.1f  %7.1f / %7.1f / %7.1f  %7.1f\n", hz,
                    own.never / per, own.tooLong / per, own.wrong / per, paced.never / per,
                    paced.tooLong / per, paced.wrong / per, paced.stalls / per);
    }
    return 0;
}

int stampsReport(const char* path) {
    std::ifstream in(path);
    struct Stamp {
        unsigned long long msc, target;
        long long us;
        int skipped, paced;
    };
    std::vector<Stamp> stamps;
    Stamp s{};
    while (in >> s.msc >> s.us >> s.target >> s.skipped >> s.paced) stamps.push_back(s);
    std::size_t onTarget = 0, late = 0, skipped = 0, frames = 0;
    std::map<unsigned long long, std::size_t> steps, stepsAfterLate;
    const Stamp* previous = nullptr;
    for (const Stamp& stamp : stamps) {
        if (!stamp.paced) {
            previous = &stamp;
            continue;
        }
        ++frames;
        if (stamp.skipped) ++skipped;
        const bool onTime = stamp.msc == stamp.target;
        onTime ? ++onTarget : ++late;
        if (previous) (onTime ? steps : stepsAfterLate)[stamp.msc - previous->msc]++;
        previous = &stamp;
    }
    if (!frames) {
        std::fprintf(stderr, "%s: no paced frames\n", path);
        return 1;
    }
    const double minutes = double(stamps.back().us - stamps.front().us) / 60e6;
    std::printf(
        "%zu paced frames over %.2f min: %zu on their target refresh, %zu on a later one "
        "(stalls), %zu skipped\n",
        frames, minutes, onTarget, late, skipped);
    std::printf("refreshes from one frame to the next, frames on target:");
    for (const auto& [step, n] : steps) std::printf("  %llu: %zu", step, n);
    std::printf("\n                                   after a stall:");
    for (const auto& [step, n] : stepsAfterLate) std::printf("  %llu: %zu", step, n);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "presents") == 0) return presentsReport(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "stamps") == 0) return stampsReport(argv[2]);
    std::fprintf(stderr, "usage: pacing-report presents|stamps LOG\n");
    return 2;
}
