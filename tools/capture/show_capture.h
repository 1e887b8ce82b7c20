// The whole show run offline, frame by frame: the real WinMain, main loop,
// timeline and scenes against the offline window, display and sound, with
// every presented frame and every sample handed to the caller.
//
// The show keeps its state in statics that are set once per process, so
// captureShow runs once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_buffer.h"

// The log's hash of picture and palette bytes: 64 bits for telling frames
// apart, fast enough to take of every frame (little-endian words, as here).
std::uint64_t hash64(const std::uint8_t* bytes, std::size_t size);

// One presented frame, as the log lists it. The frame appears `sample`
// samples after the sound output began; the tune position, the timeline and
// beatFlag are what the show had when it drew the frame, in the pass after
// the refresh before: the position is what was heard at that refresh, one
// refresh (735 samples) before the frame appears.
struct FrameRecord {
    std::uint64_t frame = 0;
    std::uint64_t sample = 0;
    std::uint32_t order = 0;
    std::uint32_t row = 0;
    std::uint32_t sceneIndex = 0;
    std::uint32_t cueIndex = 0;
    std::uint32_t beatFlag = 0;
    std::uint64_t pictureHash = 0;  // hash64 of the 76800 palette indices
    std::uint64_t paletteHash = 0;  // hash64 of the 768 palette bytes as shown (components x4)

    bool operator==(const FrameRecord&) const = default;
};

struct CapturedFrame {
    FrameRecord record;
    const std::uint8_t* pixels;   // kFrameBufferSize palette indices, row by row
    const std::uint8_t* palette;  // kPaletteSize bytes: red, green, blue per entry, 8-bit
};

struct CaptureHooks {
    // Hash every frame into its record.
    bool hashes = true;
    std::function<void(const CapturedFrame&)> frame;
    // Each refresh's sound: interleaved left, right, starting at `firstSample`.
    std::function<void(const float* samples, std::size_t frames, std::uint64_t firstSample)> sound;
};

struct ShowOutcome {
    int exitCode = 0;
    bool reachedEnd = false;  // the show ended by itself, not by a failure
    std::uint64_t frames = 0;
    std::uint64_t samples = 0;
    std::vector<std::string> debugOutput;
};

ShowOutcome captureShow(const CaptureHooks& hooks);

// Samples of sound per second, and per presented frame.
constexpr std::uint32_t kCaptureSampleRate = 44100;
constexpr std::uint32_t kCaptureSamplesPerFrame = 735;

// The log: a header naming the columns, then one tab-separated line per frame.
std::string logHeader();
std::string logLine(const FrameRecord& record);
// Reads a log back; throws std::runtime_error on a malformed line.
std::vector<FrameRecord> parseLog(std::string_view text);
