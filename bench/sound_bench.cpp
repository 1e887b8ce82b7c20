// What playback costs: the decoder's time to render one second of the tune.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sound_decoder.h"
#include "tests/sound_fixture.h"

namespace {

void renderOneSecond(benchmark::State& state) {
    const auto module = makeTestModule();
    ModuleDecoder decoder;
    decoder.load(module.data(), module.size(), BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    decoder.play();
    std::vector<float> out(2 * 512);
    for (auto _ : state) {
        for (int buffer = 0; buffer < ModuleDecoder::kRate / 512; ++buffer)
            decoder.render(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(renderOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
