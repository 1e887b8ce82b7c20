/*
 * Times single frames of the three tunnels, the plasma tunnel and the roto-zoom scene without the
 * main loop. Each benchmark passes its scene to runFrames, which makes the maps and textures if
 * needed, then calls the scene repeatedly on a viewport of its own.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "app/scene_contract.h"
#include "effects/generated_maps.h"
#include "effects/scenes.h"

namespace {

// The library may enter a benchmark function several times while it settles the iteration count;
// the flag limits the generation to the first call in the process, and the later benchmarks reuse
// its result.
void generateTextures() {
    static bool generated = false;
    if (generated) return;
    generateTunnelMaps(TunnelRingsMap, TunnelRaysMap, TunnelSpiralMap);
    generateCircleTexture();
    generateSaddleTexture();
    generated = true;
}

// One frame of a scene as the main loop runs it: one step due, the viewport drawn.
void runFrames(benchmark::State& state, SceneHandler scene) {
    generateTextures();
    std::vector<std::uint8_t> viewport(kViewportSize);
    for (auto _ : state) {
        stepCount = 1;
        scene(viewport.data());
        benchmark::DoNotOptimize(viewport.data());
        benchmark::ClobberMemory();
    }
}

void BM_TunnelAFrame(benchmark::State& state) {
    runFrames(state, sceneTunnelA);
}
void BM_TunnelBFrame(benchmark::State& state) {
    runFrames(state, sceneTunnelB);
}
void BM_TunnelCFrame(benchmark::State& state) {
    runFrames(state, sceneTunnelC);
}
void BM_PlasmaTunnelFrame(benchmark::State& state) {
    runFrames(state, scenePlasmaTunnel);
}
void BM_RotoZoomFrame(benchmark::State& state) {
    runFrames(state, sceneRotoZoom);
}

}  // namespace

BENCHMARK(BM_TunnelAFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TunnelBFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TunnelCFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlasmaTunnelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotoZoomFrame)->Unit(benchmark::kMicrosecond);
