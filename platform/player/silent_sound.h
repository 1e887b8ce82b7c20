// The sound library with no sound device (BASS's device 0): the tune is
// rendered unheard by a thread of its own, a little ahead of the frame the
// system's steady clock says would be heard, so the show keeps the tune's
// pace and its rows as if it played.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/api/bass_api.h"
#include "platform/player/sound_player.h"

class SilentSound : public SoundPlayer {
  public:
    ~SilentSound() override;

    // Always opens; the clock starts at start().
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    BOOL start() override;
    BOOL free() override;

  private:
    bool deviceOpen() const override { return open_; }
    void lockAudio() override { audio_.lock(); }
    void unlockAudio() override { audio_.unlock(); }
    std::uint64_t heardFrame() override;
    // The frame the clock says is heard, before what has been rendered is reached.
    std::uint64_t dueFrame() const;
    void render();

    bool open_ = false;
    std::mutex audio_;  // held while the decoder renders
    std::thread renderer_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool stopping_ = false;  // under wakeLock_
    std::atomic<std::int64_t> startNs_{0};
    std::atomic<std::uint64_t> rendered_{0};
};
