// The whole show rendered offline, nothing written: how much faster than real
// time a capture runs, and how long start-up takes up to the first present.
//
// The show's state is static and set once per process, so every measurement
// runs the show in a child process of its own and reports its times back.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tools/show_capture.h"

namespace {

struct ShowTimes {
    double startUpSeconds = 0;  // WinMain's start to the first present
    double showSeconds = 0;     // the whole run
    double shownSeconds = 0;    // how long the show lasts for the viewer
    bool ok = false;
};

ShowTimes runShowInChild() {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        using Clock = std::chrono::steady_clock;
        ShowTimes times;
        const Clock::time_point start = Clock::now();
        CaptureHooks hooks;
        hooks.hashes = false;
        hooks.frame = [&](const CapturedFrame& frame) {
            if (frame.record.frame == 0)
                times.startUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        };
        const ShowOutcome outcome = captureShow(hooks);
        times.showSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        times.shownSeconds = double(outcome.samples) / kCaptureSampleRate;
        times.ok = outcome.reachedEnd;
        const bool written = write(ends[1], &times, sizeof(times)) == sizeof(times);
        _exit(written ? 0 : 1);
    }
    close(ends[1]);
    ShowTimes times;
    if (child < 0 || read(ends[0], &times, sizeof(times)) != sizeof(times)) times.ok = false;
    close(ends[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return times;
}

// One measured time per child run; the median over the repetitions is the figure.
void showTime(benchmark::State& state, double ShowTimes::*measured) {
    for (auto _ : state) {
        const ShowTimes times = runShowInChild();
        if (!times.ok) {
            state.SkipWithError("the show did not run to its end");
            return;
        }
        state.SetIterationTime(times.*measured);
        state.counters["showSeconds"] = times.shownSeconds;
        state.counters["timesRealTime"] = times.shownSeconds / times.showSeconds;
    }
}
BENCHMARK_CAPTURE(showTime, WholeShowOffline, &ShowTimes::showSeconds)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showTime, StartUpToFirstPresent, &ShowTimes::startUpSeconds)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
