// The sound library in a web page: the module player renders on the page's
// thread, asked by the audio output whenever its queue runs low, and the heard
// position comes from the audio clock, less the output latency the browser
// reports. The page makes the AudioContext (at 44100 Hz) in a click handler.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/player/sound_player.h"

class WebSound : public SoundPlayer {
  public:
    ~WebSound() override;

    // 0 when the page gave no AudioContext at 44100 Hz.
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    BOOL start() override;
    BOOL free() override;

    // The output asks for the next `frames` frames, interleaved L,R.
    const float* render(std::size_t frames);

    // The output frame at which the tune's first row started, for the page's
    // figures; 0 before it has started.
    std::uint64_t tuneStartFrame() const { return tuneStart_; }

  private:
    bool deviceOpen() const override { return open_; }
    // One thread: the output asks for sound between the program's own steps.
    void lockAudio() override {}
    void unlockAudio() override {}
    std::uint64_t heardFrame() override;

    bool open_ = false;
    std::vector<float> buffer_;
    std::uint64_t tuneStart_ = 0;
    bool tuneStarted_ = false;
};
