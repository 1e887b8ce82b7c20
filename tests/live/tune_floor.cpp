// The floor the sound thread costs: libopenmpt alone rendering the show's
// tune in refresh-sized blocks, as fast as it can, with the player's
// settings; prints the CPU time it takes per second of sound, in
// milliseconds (the median of five renders of 30 s).
//
// `tune-floor FRAMES` renders FRAMES at a time and sleeps until the next
// block is due, as a sound device asking for FRAMES at its pace would have
// it; prints the thread's CPU (the sleeps' kernel time included, as for the
// live sound thread) per second of sound over 10 s. It tells what the
// wake-ups cost: a core that sleeps between blocks renders the same work
// slower than one kept busy.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "data/TuneModule.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 735;
constexpr int kSeconds = 30;
constexpr int kPacedSeconds = 10;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

openmpt_module* loadTune() {
    openmpt_module* module = openmpt_module_create_from_memory2(
        TuneModule, TuneModuleSize, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (module) openmpt_module_set_repeat_count(module, -1);
    return module;
}

int paced(int block) {
    std::vector<float> out(2 * static_cast<std::size_t>(block));
    openmpt_module* module = loadTune();
    if (!module) return 1;
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    const double start = threadCpuSeconds();
    for (long done = 0; done < long{kPacedSeconds} * kRate; done += block) {
        openmpt_module_read_interleaved_float_stereo(module, kRate, block, out.data());
        due.tv_nsec += long{block} * 1'000'000'000 / kRate;
        if (due.tv_nsec >= 1'000'000'000) {
            due.tv_nsec -= 1'000'000'000;
            ++due.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
    }
    std::printf("%.3f\n", (threadCpuSeconds() - start) * 1000 / kPacedSeconds);
    openmpt_module_destroy(module);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const int block = std::atoi(argv[1]);
        if (block <= 0 || block > kRate) return 2;
        return paced(block);
    }
    std::vector<double> perSecond;
    std::vector<float> out(2 * kBlock);
    for (int run = 0; run < 5; ++run) {
        openmpt_module* module = loadTune();
        if (!module) return 1;
        const double start = threadCpuSeconds();
        for (int done = 0; done < kSeconds * kRate; done += kBlock)
            openmpt_module_read_interleaved_float_stereo(module, kRate, kBlock, out.data());
        perSecond.push_back((threadCpuSeconds() - start) * 1000 / kSeconds);
        openmpt_module_destroy(module);
    }
    std::sort(perSecond.begin(), perSecond.end());
    std::printf("%.3f\n", perSecond[2]);
}
