// The display's per-frame work on the window surface: the 320x240 picture
// turned into 32-bit screen pixels and scaled into the picture rectangle, next
// to a plain memset of the same output bytes, the floor any way of filling
// them costs. Goal: at 960x720 within twice the memset.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/screen/picture_scaler.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Screen rectangles: 3x on 1024x768, 4.5x on 1920x1080.
void rectangleSizes(benchmark::internal::Benchmark* b) {
    b->Args({960, 720})->Args({1440, 1080});
}

void BM_ExpandAndScale(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> picture(kWidth * kHeight);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 37 / 11);
    std::uint32_t values[256];
    for (std::uint32_t i = 0; i < 256; ++i) values[i] = 0xFF000000u | i * 0x010203u;
    const int pitch = width * 4;
    std::vector<std::uint8_t> surface(static_cast<std::size_t>(pitch) * height);
    PictureScaler scaler;
    scaler.setGeometry(kWidth, kHeight, width, height, 4);
    for (auto _ : state) {
        scaler.draw(picture.data(), kWidth, values, surface.data(), pitch);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(surface.size()));
}
BENCHMARK(BM_ExpandAndScale)->Apply(rectangleSizes);

void BM_MemsetOfTheSameBytes(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 4);
    std::vector<std::uint8_t> surface(bytes);
    int round = 0;
    for (auto _ : state) {
        std::memset(surface.data(), ++round & 0xFF, bytes);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemsetOfTheSameBytes)->Apply(rectangleSizes);

}  // namespace
