// How fast the show's tune plays, for the tests that count frames of it. The
// tune tests check that the module itself says speed 6 and tempo 133.
#pragma once

#include <cstdint>

// The tune's shape: 18 orders, each a pattern of 64 rows.
constexpr std::uint32_t kTuneOrders = 18;
constexpr std::uint32_t kTuneRows = 64;

constexpr std::uint8_t kTuneSpeed = 6;
constexpr std::uint8_t kTuneTempo = 133;
// The player cuts every tick of 2.5 s / tempo to whole frames at 44100 Hz:
// 828.9 becomes 828, so a row is 4968 frames.
constexpr std::uint64_t kTuneTickFrames = 44100 * 5 / (2 * kTuneTempo);
constexpr std::uint64_t kTuneRowFrames = kTuneSpeed * kTuneTickFrames;
static_assert(kTuneRowFrames == 4968);
