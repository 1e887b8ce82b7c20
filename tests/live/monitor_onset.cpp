// Listens to the default sink's monitor on the sound server PULSE_SERVER
// names, and prints the wall-clock time (seconds since the epoch) at which it
// first hears sound there:
//   live-monitor-onset SECONDS
// exits 1 when nothing but silence came within SECONDS, or no server answered.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kChunkFrames = 441;  // 10 ms: the onset's resolution
// Above the rounding of a float stream to 16 bits, well below the tune.
constexpr int kLoudEnough = 64;

double wallNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const pa_sample_spec format = {PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = kChunkFrames * 4;
    int error = 0;
    pa_simple* monitor =
        pa_simple_new(nullptr, "monitor-onset", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor",
                      &format, nullptr, &attr, &error);
    if (!monitor) {
        std::fprintf(stderr, "monitor-onset: %s\n", pa_strerror(error));
        return 1;
    }
    std::vector<std::int16_t> chunk(kChunkFrames * 2);
    const double until = wallNow() + seconds;
    while (wallNow() < until) {
        if (pa_simple_read(monitor, chunk.data(), chunk.size() * sizeof(std::int16_t), &error) <
            0) {
            std::fprintf(stderr, "monitor-onset: %s\n", pa_strerror(error));
            break;
        }
        const double arrived = wallNow();
        for (std::size_t i = 0; i < chunk.size(); ++i)
            if (std::abs(int{chunk[i]}) > kLoudEnough) {
                // The chunk's sample i / 2 was captured this long before the chunk arrived.
                const double at = arrived - double(kChunkFrames - i / 2) / kRate;
                std::printf("heard at %.3f\n", at);
                pa_simple_free(monitor);
                return 0;
            }
    }
    pa_simple_free(monitor);
    std::printf("silence for %.1f s\n", seconds);
    return 1;
}
