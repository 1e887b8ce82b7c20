/*
 * Times the table generation and single frames of the picture scenes by calling their handlers
 * directly, with no main loop, display or tune. The scene benchmarks therefore set by hand the
 * state the loop and the cues would: precomputeEffects runs first, sceneInitialised chooses
 * between a first frame and a later one, and beatFlag asks for a beat. They share one viewport, so
 * what one leaves there is still in place when the next begins.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/scene_contract.h"
#include "effects/generated_maps.h"
#include "effects/pattern_palettes.h"
#include "effects/scenes.h"
#include "effects/word_writer.h"

namespace {

std::vector<std::uint8_t>& viewport() {
    static std::vector<std::uint8_t> area(kViewportSize);
    return area;
}

void BM_PrecomputeEffects(benchmark::State& state) {
    for (auto _ : state) {
        precomputeEffects();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrecomputeEffects)->Unit(benchmark::kMillisecond);

// A frame after the first: the palette cycling alone, no picture copied.
void BM_CycledFrame(benchmark::State& state, SceneHandler handler) {
    precomputeEffects();
    textTarget = viewport().data();
    beatFlag = 0;
    sceneInitialised = 0;
    // This untimed call does the first-frame work, so the loop below measures only later frames.
    handler(viewport().data());
    for (auto _ : state) {
        // Stepping scenes leave it at 0, so without this the iterations after the first would have
        // no step due.
        stepCount = 1;
        handler(viewport().data());
        benchmark::DoNotOptimize(stagingBuffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_CycledFrame, sceneRings, sceneRings);
BENCHMARK_CAPTURE(BM_CycledFrame, scenePictureRays, scenePictureRays);
BENCHMARK_CAPTURE(BM_CycledFrame, sceneLogoRings, sceneLogoRings);
BENCHMARK_CAPTURE(BM_CycledFrame, sceneSpiralText, sceneSpiralText);
BENCHMARK_CAPTURE(BM_CycledFrame, sceneSpiralGreetings, sceneSpiralGreetings);
BENCHMARK_CAPTURE(BM_CycledFrame, sceneSpiralCredits, sceneSpiralCredits);

// A first frame: the picture copied and the palette loaded, then cycled.
void BM_FirstFrame(benchmark::State& state, SceneHandler handler) {
    precomputeEffects();
    textTarget = viewport().data();
    beatFlag = 0;
    for (auto _ : state) {
        // Cleared in every iteration, since a scene with first-frame work sets it to 1 when
        // called.
        sceneInitialised = 0;
        handler(viewport().data());
        benchmark::DoNotOptimize(viewport().data());
    }
}
BENCHMARK_CAPTURE(BM_FirstFrame, sceneRings, sceneRings);
BENCHMARK_CAPTURE(BM_FirstFrame, sceneSpiralText, sceneSpiralText);

// A greetings beat: the spiral copied again and the next word written.
void BM_GreetingsBeatFrame(benchmark::State& state) {
    precomputeEffects();
    textTarget = viewport().data();
    sceneInitialised = 0;
    sceneSpiralGreetings(viewport().data());
    for (auto _ : state) {
        // Raised again for each iteration because the scene clears it when it reacts.
        beatFlag = 1;
        sceneSpiralGreetings(viewport().data());
        benchmark::DoNotOptimize(viewport().data());
    }
}
BENCHMARK(BM_GreetingsBeatFrame);

// The dissolve's clearing frames: a pass over the whole viewport each.
void BM_DissolveClearingFrame(benchmark::State& state) {
    precomputeEffects();
    std::vector<std::uint8_t>& area = viewport();
    int frame = 0;
    for (auto _ : state) {
        // At frames 0, 32, 64 and so on the viewport is refilled and the scene restarted, outside
        // the timing, so a run makes 32 calls and never reaches the 33rd, where the clearing is
        // over.
        if (frame % 32 == 0) {
            state.PauseTiming();
            std::memcpy(area.data(), SpiralMap, kViewportSize);
            sceneInitialised = 0;
            state.ResumeTiming();
        }
        ++frame;
        sceneDissolve(area.data());
        benchmark::DoNotOptimize(area.data());
    }
}
BENCHMARK(BM_DissolveClearingFrame);

// After the 33rd frame: only the cycling.
void BM_DissolveDoneFrame(benchmark::State& state) {
    precomputeEffects();
    sceneInitialised = 0;
    for (int i = 0; i < 33; ++i) sceneDissolve(viewport().data());
    for (auto _ : state) {
        sceneDissolve(viewport().data());
        benchmark::DoNotOptimize(stagingBuffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DissolveDoneFrame);

}  // namespace
