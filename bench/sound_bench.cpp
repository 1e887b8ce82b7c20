// What playback costs: the decoder's time to render one second of the show's
// tune, played on through all its sections as the iterations go.
#include <benchmark/benchmark.h>

#include <vector>

#include "data/TuneModule.h"
#include "platform/player/module_decoder.h"

namespace {

void renderOneSecondOfTheTune(benchmark::State& state) {
    ModuleDecoder decoder;
    decoder.load(TuneModule, TuneModuleSize, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    decoder.play();
    std::vector<float> out(2 * 512);
    for (auto _ : state) {
        for (int buffer = 0; buffer < ModuleDecoder::kRate / 512; ++buffer)
            decoder.render(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(renderOneSecondOfTheTune)->Unit(benchmark::kMillisecond)->Iterations(130);

}  // namespace
