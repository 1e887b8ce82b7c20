// A tiny Scream Tracker 3 module for the sound tests: one 64-row pattern
// played from a short order list, one looped 8-bit square-wave sample, notes
// on every 16th row. Speed, tempo and the order list are the test's to choose.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/tune_timing.h"
#include "tools/assets/s3m_writer.h"

struct TestModuleLayout {
    std::uint8_t speed = kTuneSpeed;  // the show's own pace unless a test picks another
    std::uint8_t tempo = kTuneTempo;
    int orders = 2;  // each plays pattern 0
};

inline std::vector<std::uint8_t> makeTestModule(const TestModuleLayout& layout = {}) {
    S3mModule module;
    module.title = "sound test";
    module.speed = layout.speed;
    module.tempo = layout.tempo;
    module.channelPan = {0, 8};
    module.orders.assign(static_cast<std::size_t>(layout.orders), 0);
    // The order list is kept even, padded with end markers.
    module.orders.push_back(kS3mOrderEnd);
    if (module.orders.size() % 2) module.orders.push_back(kS3mOrderEnd);

    S3mSample square;
    square.name = "square";
    square.volume = 48;
    square.looped = true;
    for (int i = 0; i < 64; ++i) square.data.push_back(i < 32 ? 64 : -64);
    square.loopEnd = 64;
    module.samples.push_back(square);

    S3mPattern pattern(2);
    for (int row = 0; row < kS3mRows; row += 16) {
        S3mCell& cell = pattern.at(row, 0);
        cell.note = static_cast<std::uint8_t>(0x40 + (row / 16) * 2);  // octave 4
        cell.instrument = 1;
    }
    module.patterns.push_back(pattern);
    return writeS3m(module);
}
