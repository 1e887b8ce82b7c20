// The floor the sound thread costs: libopenmpt alone rendering the show's
// tune in refresh-sized blocks, as fast as it can, with the player's
// settings; prints the CPU time it takes per second of sound, in
// milliseconds (the median of five renders of 30 s).
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "data/TuneModule.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 735;
constexpr int kSeconds = 30;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
    std::vector<double> perSecond;
    std::vector<float> out(2 * kBlock);
    for (int run = 0; run < 5; ++run) {
        openmpt_module* module = openmpt_module_create_from_memory2(
            TuneModule, TuneModuleSize, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
            nullptr, nullptr, nullptr, nullptr);
        if (!module) return 1;
        openmpt_module_set_repeat_count(module, -1);
        const double start = threadCpuSeconds();
        for (int done = 0; done < kSeconds * kRate; done += kBlock)
            openmpt_module_read_interleaved_float_stereo(module, kRate, kBlock, out.data());
        perSecond.push_back((threadCpuSeconds() - start) * 1000 / kSeconds);
        openmpt_module_destroy(module);
    }
    std::sort(perSecond.begin(), perSecond.end());
    std::printf("%.3f\n", perSecond[2]);
}
