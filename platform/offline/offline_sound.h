// The sound library without a device: the module player renders exactly the
// frames asked for, when asked. The capture tool renders the show's sound in
// lock-step with its frames through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/player/module_decoder.h"
#include "platform/sound_system.h"

class OfflineSound : public SoundSystem {
  public:
    OfflineSound();
    ~OfflineSound() override;

    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                     DWORD flags) override;
    BOOL start() override;
    BOOL musicPlay(HMUSIC music) override;
    // The position of the first frame not yet rendered: no latency, the frame's moment.
    DWORD channelGetPosition(DWORD handle) override;
    BOOL slideVolume(int volume, int length, int curve) override;
    // Nonzero until the slide's last frame has been rendered.
    DWORD isSliding() override;
    BOOL free() override;

    // Renders the next `frames` stereo frames at 44100 Hz (silence before play /
    // after free) and, when `out` is not null, appends them interleaved (L,R) as float.
    void render(std::size_t frames, std::vector<float>* out);
    std::uint64_t framesRendered() const { return framesRendered_; }

  private:
    std::unique_ptr<ModuleDecoder> decoder_;
    std::vector<float> scratch_;
    std::uint64_t framesRendered_ = 0;
    bool initialised_ = false;
    HMUSIC handle_ = 0;
    HMUSIC loads_ = 0;
};
