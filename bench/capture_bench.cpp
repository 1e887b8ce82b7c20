// The whole show rendered offline, nothing written: how much faster than real
// time a capture runs, and how long start-up takes up to the first present.
//
// The show's state is static and set once per process, so every measurement
// runs the show in a child process of its own and reports its times back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libopenmpt/libopenmpt.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "data/TuneModule.h"
#include "tools/capture/show_capture.h"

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

// The capture tool as a user runs it, against the floor: libopenmpt alone
// rendering as much of the tune as the capture writes sound for. Each figure
// is CPU time (user and system), which other work on the machine disturbs far
// less than the time on the clock; timesFloor is the run's CPU time over the
// floor's.
namespace capture_tool {

constexpr std::uint64_t kShowSamples = 7853ull * kCaptureSamplesPerFrame;  // 130.88 s

double processCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// libopenmpt from the built-in bytes, in refresh-sized blocks as the capture asks.
double tuneAloneSeconds() {
    const double start = processCpuSeconds();
    openmpt_module* module = openmpt_module_create_from_memory2(
        TuneModule, TuneModuleSize, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (!module) return 0;
    openmpt_module_set_repeat_count(module, -1);
    std::vector<float> out(2 * kCaptureSamplesPerFrame);
    for (std::uint64_t done = 0; done < kShowSamples; done += kCaptureSamplesPerFrame)
        openmpt_module_read_interleaved_float_stereo(module, kCaptureSampleRate,
                                                     kCaptureSamplesPerFrame, out.data());
    benchmark::DoNotOptimize(out.data());
    openmpt_module_destroy(module);
    return processCpuSeconds() - start;
}

// The median of five renders, the figure the repetitions below report too. Only
// the first render in a process pays libopenmpt's one-time set-up (about 100
// million instructions, counted under callgrind), which the tool always pays:
// the floor leaves it out, so the ratios below are, if anything, too high.
double floorSeconds() {
    static const double seconds = [] {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) runs.push_back(tuneAloneSeconds());
        std::sort(runs.begin(), runs.end());
        return runs[2];
    }();
    return seconds;
}

void tuneAlone(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(tuneAloneSeconds());
    state.counters["showSeconds"] = double(kShowSamples) / kCaptureSampleRate;
}
BENCHMARK(tuneAlone)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// Runs demo-capture with `arguments`, its output on /dev/null; its CPU time,
// or a negative number when it failed.
double toolCpuSeconds(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), DEMO_CAPTURE_TOOL);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void tool(benchmark::State& state, std::vector<std::string> arguments) {
    for (auto _ : state) {
        const double seconds = toolCpuSeconds(arguments);
        if (seconds < 0) {
            state.SkipWithError("demo-capture failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["timesFloor"] = seconds / floorSeconds();
    }
}
BENCHMARK_CAPTURE(tool, NoOutputs, std::vector<std::string>{})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tool, Log, std::vector<std::string>{"--log", "/dev/null"})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace capture_tool
