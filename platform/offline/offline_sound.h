// The sound library without a device: the module player renders exactly the
// frames asked for, when asked. The capture tool renders the show's sound in
// lock-step with its frames through it.
//
// A render hands one block to the output, heard from that moment on while the
// show carries on: the position is the row being heard, that of the block's
// first frame, not of the first frame still to come. So a program that reads
// the position right after a refresh learns what is heard at that refresh,
// as it would from a sound card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/player/module_decoder.h"
#include "platform/api/sound_system.h"

class OfflineSound : public SoundSystem {
  public:
    OfflineSound();
    ~OfflineSound() override;

    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                     DWORD flags) override;
    BOOL start() override;
    BOOL musicPlay(HMUSIC music) override;
    // The row heard now: that of the first frame of the last block rendered, or
    // of the tune's start when nothing has been rendered since it began.
    DWORD channelGetPosition(DWORD handle) override;
    BOOL slideVolume(int volume, int length, int curve) override;
    // Nonzero until the slide's last frame has been rendered.
    DWORD isSliding() override;
    BOOL free() override;

    // Renders the next `frames` stereo frames at 44100 Hz (silence before play /
    // after free), heard from now on, and, when `out` is not null, appends them
    // interleaved (L,R) as float.
    void render(std::size_t frames, std::vector<float>* out);
    std::uint64_t framesRendered() const { return framesRendered_; }

  private:
    std::unique_ptr<ModuleDecoder> decoder_;
    std::vector<float> scratch_;
    std::uint64_t framesRendered_ = 0;
    DWORD heardPosition_ = 0;
    bool initialised_ = false;
    HMUSIC handle_ = 0;
    HMUSIC loads_ = 0;
};
