// The module player's core: one tracker module decoded to 44100 Hz stereo
// float, the exact output frame at which every row starts, and the output
// volume with its slide.
//
// It has no thread of its own and no locks: whoever renders owns it (the
// audio thread of the real-time player, the caller of the offline renderer).
// The output depends only on the module and on the calls made, never on how
// the frames are asked for, so every render of the show is bit-identical.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api/bass_api.h"

struct openmpt_module;

// A row of the module and the output frame at which it starts.
struct RowStart {
    std::uint64_t frame = 0;
    DWORD position = 0;  // order in the low 16 bits, row in the high 16 bits
};

enum class SlideCurve {
    Linear,  // the gain falls by equal steps
    Square,  // the gain follows the square of the time left: an even fade to the ear
};

class ModuleDecoder {
  public:
    static constexpr int kRate = 44100;

    ModuleDecoder();
    ~ModuleDecoder();
    ModuleDecoder(const ModuleDecoder&) = delete;
    ModuleDecoder& operator=(const ModuleDecoder&) = delete;

    // Takes a copy of the module. False when the bytes are not a module this
    // player reads; nothing is loaded then. Flags: BASS_MUSIC_RAMP, BASS_MUSIC_LOOP.
    bool load(const void* data, std::size_t size, DWORD flags);
    bool loaded() const { return module_ != nullptr; }

    // The module plays from order 0, row 0 at the next rendered frame.
    void play();
    bool playing() const { return playing_; }
    // A module that does not loop has played its last row.
    bool ended() const { return ended_; }

    // Slides the gain from where it is to `target` (1 is full volume) over the
    // next `frames` frames; playback goes on and the gain stays at `target`.
    void slideVolume(float target, std::uint64_t frames, SlideCurve curve);
    bool sliding() const { return framesRendered_ < slideEnd_; }
    // The output frame at which the last slide reaches its target.
    std::uint64_t slideEndFrame() const { return slideEnd_; }

    // Writes the next `frames` frames to `out`, interleaved L,R (silence while
    // not playing or after the end).
    void render(float* out, std::size_t frames);
    std::uint64_t framesRendered() const { return framesRendered_; }
    // The position of the next frame to be rendered: the exact row it belongs to.
    DWORD position() const;
    // The rows whose first frame the last render call wrote, in order.
    const std::vector<RowStart>& rowStartsOfLastRender() const { return served_; }

  private:
    void decodeNextPiece();
    void serve(float* out, std::size_t frames);
    double gainAt(std::uint64_t frame) const;

    openmpt_module* module_ = nullptr;
    bool playing_ = false;
    bool ended_ = false;
    std::uint64_t framesRendered_ = 0;

    // Decoding runs ahead of the output by at most one piece (one tick, or its
    // first frame alone), so the row of the next output frame is always known.
    std::vector<float> piece_;
    std::size_t pieceFrames_ = 0;
    std::size_t pieceRead_ = 0;
    std::uint64_t pieceStart_ = 0;      // output frame of the piece's first frame
    std::uint64_t tickFramesLeft_ = 0;  // frames of the current tick not yet decoded
    bool rowKnown_ = false;
    RowStart current_;   // the row of the last frame served
    RowStart upcoming_;  // a row whose first frame is decoded but not yet served
    bool hasUpcoming_ = false;
    std::vector<RowStart> served_;

    float gain_ = 1.0f;  // outside a slide
    float slideFrom_ = 1.0f;
    std::uint64_t slideStart_ = 0;
    std::uint64_t slideEnd_ = 0;
    SlideCurve slideCurve_ = SlideCurve::Linear;
};

// How many bytes BASS_MusicLoad's module in memory has: `length`, or when that
// is 0, the rest of the built-in resource that starts at `file`.
std::size_t moduleSizeOf(const void* file, DWORD offset, DWORD length);
// BASS_MusicLoad's module as a decoder; null when it is not in memory or not a
// module this player reads.
std::unique_ptr<ModuleDecoder> loadModule(BOOL fromMemory, const void* file, DWORD offset,
                                          DWORD length, DWORD flags);

// BASS_ChannelGetPosition's answer for a handle that is not the loaded module.
constexpr DWORD kBadPosition = 0xFFFFFFFF;

// BASS_SlideVolume's three values as a slide of the decoder's gain.
struct VolumeSlide {
    float target;
    std::uint64_t frames;
    SlideCurve curve;
};
VolumeSlide volumeSlideOf(int volume, int length, int curve);

// The frames of one tick at the given tempo, as the decoder makes them: a tick
// lasts 2.5 / tempo seconds, cut down to whole frames.
std::uint32_t tickFrames(std::int32_t tempo);
