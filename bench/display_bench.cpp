// The display's per-frame work on the window surface: the 320x240 picture
// turned into 32-bit screen pixels and scaled into the picture rectangle, next
// to a plain memset of the same output bytes, the floor any way of filling
// them costs. Goal: at 960x720 within twice the memset.
//
// Hot: one target, in the caches from the frame before. Cold: 16 window-sized
// targets drawn in turn, more than the last-level cache holds, as a pixmap
// that another process reads is met live. The palette-cycling case: rings of
// 40 indices, two of which change, drawn again over the picture before.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/screen/picture_scaler.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kColdTargets = 16;

// Screen rectangles: 3x on 1024x768, 4.5x on 1920x1080; then the window's
// size, and 1 for streaming stores.
void rectangleSizes(benchmark::internal::Benchmark* b) {
    b->Args({960, 720, 1024, 768, 0})->Args({1440, 1080, 1920, 1080, 0});
}
void rectangleSizesBothStores(benchmark::internal::Benchmark* b) {
    rectangleSizes(b);
    b->Args({960, 720, 1024, 768, 1})->Args({1440, 1080, 1920, 1080, 1});
}

struct Frame {
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kWidth * kHeight);
    std::uint32_t values[256];
    Frame() {
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<std::uint8_t>(i * 37 / 11);
        for (std::uint32_t i = 0; i < 256; ++i) values[i] = 0xFF000000u | i * 0x010203u;
    }
};

void scaleInto(benchmark::State& state, int targets) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int windowWidth = static_cast<int>(state.range(2));
    const int windowHeight = static_cast<int>(state.range(3));
    const auto stores =
        state.range(4) ? PictureScaler::Stores::streaming : PictureScaler::Stores::plain;
    const Frame frame;
    const int pitch = windowWidth * 4;
    const std::ptrdiff_t origin =
        (windowHeight - height) / 2 * pitch + (windowWidth - width) / 2 * 4;
    std::vector<std::vector<std::uint8_t>> windows(
        static_cast<std::size_t>(targets),
        std::vector<std::uint8_t>(static_cast<std::size_t>(pitch) * windowHeight, 1));
    PictureScaler scaler;
    scaler.setGeometry(kWidth, kHeight, width, height, 4, stores);
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint8_t* window = windows[next].data();
        next = (next + 1) % windows.size();
        scaler.draw(frame.picture.data(), kWidth, frame.values, window + origin, pitch);
        benchmark::DoNotOptimize(window);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height * 4);
}

void memsetInto(benchmark::State& state, int targets) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 4);
    std::vector<std::vector<std::uint8_t>> surfaces(static_cast<std::size_t>(targets),
                                                    std::vector<std::uint8_t>(bytes, 1));
    std::size_t next = 0;
    int round = 0;
    for (auto _ : state) {
        std::uint8_t* surface = surfaces[next].data();
        next = (next + 1) % surfaces.size();
        std::memset(surface, ++round & 0xFF, bytes);
        benchmark::DoNotOptimize(surface);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_ExpandAndScale(benchmark::State& state) {
    scaleInto(state, 1);
}
BENCHMARK(BM_ExpandAndScale)->Apply(rectangleSizesBothStores);

void BM_ExpandAndScaleCold(benchmark::State& state) {
    scaleInto(state, kColdTargets);
}
BENCHMARK(BM_ExpandAndScaleCold)->Apply(rectangleSizesBothStores);

// Two palette entries of 40 in rings moved: 5 % of the pixels drawn again,
// about as many as the show's palette-cycling scenes change a frame.
void BM_RedrawTwoPaletteEntriesCold(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int windowWidth = static_cast<int>(state.range(2));
    const int windowHeight = static_cast<int>(state.range(3));
    Frame frame;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.picture[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(
                static_cast<int>(std::hypot(x - kWidth / 2, y - kHeight / 2) * 2) % 40);
    const int pitch = windowWidth * 4;
    const std::ptrdiff_t origin =
        (windowHeight - height) / 2 * pitch + (windowWidth - width) / 2 * 4;
    std::vector<std::vector<std::uint8_t>> windows(
        kColdTargets, std::vector<std::uint8_t>(static_cast<std::size_t>(pitch) * windowHeight, 1));
    PictureScaler scaler;
    scaler.setGeometry(kWidth, kHeight, width, height, 4, PictureScaler::Stores::streaming);
    const std::uint8_t moved[] = {7, 8};
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint8_t* window = windows[next].data();
        next = (next + 1) % windows.size();
        ++frame.values[7];
        ++frame.values[8];
        scaler.drawIndices(frame.picture.data(), kWidth, frame.values, moved, 2, window + origin,
                           pitch);
        benchmark::DoNotOptimize(window);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height * 4);
}
BENCHMARK(BM_RedrawTwoPaletteEntriesCold)->Apply(rectangleSizes);

void BM_MemsetOfTheSameBytes(benchmark::State& state) {
    memsetInto(state, 1);
}
BENCHMARK(BM_MemsetOfTheSameBytes)->Apply(rectangleSizes);

void BM_MemsetOfTheSameBytesCold(benchmark::State& state) {
    memsetInto(state, kColdTargets);
}
BENCHMARK(BM_MemsetOfTheSameBytesCold)->Apply(rectangleSizes);

}  // namespace
