// The floor a frame's output costs: the median time of a plain memset of
// the given number of bytes, in microseconds, over many runs; printed twice,
// "HOT COLD": hot on one buffer already in the caches, cold on 16 buffers
// (more where 16 fit in the last-level cache) set in turn, as a window's
// pixels are met when another process reads them between frames.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double medianMemsetUs(std::vector<std::vector<unsigned char>>& buffers, std::size_t bytes) {
    std::vector<double> times;
    for (int run = 0; run < 301; ++run) {
        std::vector<unsigned char>& buffer =
            buffers[static_cast<std::size_t>(run) % buffers.size()];
        const auto start = std::chrono::steady_clock::now();
        std::memset(buffer.data(), run & 0xFF, bytes);
        const auto end = std::chrono::steady_clock::now();
        // Keep the stores: read one byte back.
        if (buffer[bytes / 2] != (run & 0xFF)) std::exit(1);
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024 * 768 * 4;
    std::vector<std::vector<unsigned char>> hot(1, std::vector<unsigned char>(bytes, 1));
    long lastLevel = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (lastLevel <= 0) lastLevel = sysconf(_SC_LEVEL2_CACHE_SIZE);
    const std::size_t count = std::max<std::size_t>(
        16, 2 * static_cast<std::size_t>(std::max(lastLevel, 0L)) / bytes + 1);
    std::vector<std::vector<unsigned char>> cold(count, std::vector<unsigned char>(bytes, 1));
    const double hotUs = medianMemsetUs(hot, bytes);
    const double coldUs = medianMemsetUs(cold, bytes);
    std::printf("%.1f %.1f\n", hotUs, coldUs);
}
