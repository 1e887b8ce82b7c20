// A tiny Scream Tracker 3 module for the sound tests: one 64-row pattern
// played from a short order list, one looped 8-bit square-wave sample, notes
// on every 16th row. Speed, tempo and the order list are the test's to choose.
#pragma once

#include <cstdint>
#include <vector>

struct TestModuleSpec {
    std::uint8_t speed = 6;
    std::uint8_t tempo = 133;
    int orders = 2;  // each plays pattern 0
};

inline std::vector<std::uint8_t> makeTestModule(const TestModuleSpec& spec = {}) {
    constexpr std::size_t kHeaderSize = 0x60;
    constexpr std::size_t kInstrumentSize = 0x50;
    constexpr std::uint32_t kSampleLength = 64;
    std::vector<std::uint8_t> s3m;
    auto put8 = [&](std::size_t at, std::uint8_t v) {
        if (s3m.size() <= at) s3m.resize(at + 1);
        s3m[at] = v;
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        put8(at, v & 0xFF);
        put8(at + 1, v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    auto putText = [&](std::size_t at, const char* text) {
        for (std::size_t i = 0; text[i]; ++i) put8(at + i, static_cast<std::uint8_t>(text[i]));
    };
    auto align16 = [&] { s3m.resize((s3m.size() + 15) & ~std::size_t{15}); };

    // Header: the order count is kept even, padded with end markers.
    const int orderSlots = (spec.orders + 2) & ~1;
    s3m.resize(kHeaderSize);
    putText(0x00, "sound test");
    put8(0x1C, 0x1A);
    put8(0x1D, 16);  // S3M module
    put16(0x20, static_cast<std::uint16_t>(orderSlots));
    put16(0x22, 1);       // instruments
    put16(0x24, 1);       // patterns
    put16(0x28, 0x1320);  // made by version 3.20
    put16(0x2A, 2);       // unsigned samples
    putText(0x2C, "SCRM");
    put8(0x30, 64);  // global volume
    put8(0x31, spec.speed);
    put8(0x32, spec.tempo);
    put8(0x33, 0x80 | 48);  // stereo, master volume
    for (int channel = 0; channel < 32; ++channel)
        put8(0x40 + channel, channel < 2 ? channel * 8 : 255);
    for (int order = 0; order < orderSlots; ++order)
        put8(kHeaderSize + order, order < spec.orders ? 0 : 255);
    const std::size_t pointers = kHeaderSize + orderSlots;
    s3m.resize(pointers + 4);
    align16();

    // The instrument.
    const std::size_t instrument = s3m.size();
    put16(pointers, static_cast<std::uint16_t>(instrument / 16));
    put8(instrument, 1);  // a PCM sample
    put32(instrument + 0x10, kSampleLength);
    put32(instrument + 0x14, 0);              // loop start
    put32(instrument + 0x18, kSampleLength);  // loop end
    put8(instrument + 0x1C, 48);              // volume
    put8(instrument + 0x1F, 1);               // looped
    put32(instrument + 0x20, 8363);
    putText(instrument + 0x30, "square");
    putText(instrument + 0x4C, "SCRS");
    s3m.resize(instrument + kInstrumentSize);
    align16();

    // The pattern: a note on channel 0 every 16 rows, the others empty.
    const std::size_t pattern = s3m.size();
    put16(pointers + 2, static_cast<std::uint16_t>(pattern / 16));
    s3m.resize(pattern + 2);
    for (int row = 0; row < 64; ++row) {
        if (row % 16 == 0) {
            s3m.push_back(0x20);  // channel 0: note and instrument follow
            s3m.push_back(static_cast<std::uint8_t>(0x40 + (row / 16) * 2));  // octave 4
            s3m.push_back(1);
        }
        s3m.push_back(0);  // end of row
    }
    put16(pattern, static_cast<std::uint16_t>(s3m.size() - pattern));
    align16();

    // The sample: an unsigned 8-bit square wave, its offset in 3 bytes of paragraphs.
    const std::size_t sample = s3m.size();
    put8(instrument + 0x0D, static_cast<std::uint8_t>((sample / 16) >> 16));
    put16(instrument + 0x0E, static_cast<std::uint16_t>(sample / 16));
    for (std::uint32_t i = 0; i < kSampleLength; ++i)
        s3m.push_back(i < kSampleLength / 2 ? 0xC0 : 0x40);
    return s3m;
}
