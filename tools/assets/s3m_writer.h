// Scream Tracker 3 modules: the data of one module and the writer that lays it
// out byte for byte (header, order list, parapointers, packed patterns, PCM).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kS3mRows = 64;
constexpr std::uint8_t kS3mNoNote = 255;
constexpr std::uint8_t kS3mNoteCut = 254;
constexpr std::uint8_t kS3mNoVolume = 255;
constexpr std::uint8_t kS3mOrderEnd = 255;

// Effect letters as S3M numbers them: A is 1.
constexpr std::uint8_t s3mEffect(char letter) {
    return static_cast<std::uint8_t>(letter - 'A' + 1);
}

struct S3mCell {
    std::uint8_t note = kS3mNoNote;  // octave in the high nibble, semitone in the low
    std::uint8_t instrument = 0;     // 1-based, 0 for none
    std::uint8_t volume = kS3mNoVolume;
    std::uint8_t effect = 0;  // s3mEffect letter, 0 for none
    std::uint8_t info = 0;
};

struct S3mPattern {
    int channels = 0;
    std::vector<S3mCell> cells;  // kS3mRows * channels, row by row

    explicit S3mPattern(int channelCount)
        : channels(channelCount), cells(static_cast<std::size_t>(kS3mRows * channelCount)) {}
    S3mCell& at(int row, int channel) {
        return cells[static_cast<std::size_t>(row * channels + channel)];
    }
    const S3mCell& at(int row, int channel) const {
        return cells[static_cast<std::size_t>(row * channels + channel)];
    }
};

// An 8-bit sample, stored signed here and written unsigned.
struct S3mSample {
    std::string name;  // at most 27 characters
    std::vector<std::int8_t> data;
    bool looped = false;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;  // the first sample after the loop
    std::uint8_t volume = 64;
    std::uint32_t middleC = 8363;  // playback rate of note C-4 (byte 0x40), in Hz
};

struct S3mModule {
    std::string title;  // at most 27 characters
    std::uint8_t globalVolume = 64;
    std::uint8_t masterVolume = 48;  // written with the stereo bit set
    std::uint8_t speed = 6;
    std::uint8_t tempo = 125;
    std::vector<std::uint8_t> channelPan;  // 0 (left) to 15 (right), one per channel in use
    std::vector<std::uint8_t> orders;      // pattern numbers and kS3mOrderEnd markers
    std::vector<S3mSample> samples;
    std::vector<S3mPattern> patterns;
};

// Throws std::invalid_argument when the module cannot be written as S3M
// (too many channels, an odd order count, a loop outside its sample).
std::vector<std::uint8_t> writeS3m(const S3mModule& module);
