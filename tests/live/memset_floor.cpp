// The floor a frame's output costs: the median time of a plain memset of
// the given number of bytes, in microseconds, over many runs on a buffer
// already touched.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const std::size_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024 * 768 * 4;
    std::vector<unsigned char> buffer(bytes, 1);
    std::vector<double> times;
    for (int run = 0; run < 301; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::memset(buffer.data(), run & 0xFF, bytes);
        const auto end = std::chrono::steady_clock::now();
        // Keep the stores: read one byte back.
        if (buffer[bytes / 2] != (run & 0xFF)) return 1;
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
}
