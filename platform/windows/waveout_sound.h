// The sound library on Windows: the module player's decoder fed to the default
// waveOut device (winmm) from a thread of its own.
//
// The audio thread alone touches the decoder while the device runs; the main
// thread asks for play and slides through atomic requests. The heard position
// comes from the device itself: waveOutGetPosition counts the samples played.
#pragma once

// windows.h first: mmsystem.h builds on its types.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/api/bass_api.h"
#include "platform/player/sound_player.h"

class WaveOutSound : public SoundPlayer {
  public:
    // Frames per device buffer: 5.8 ms. The device may count played frames in
    // whole buffers, so a buffer must be well under the 10 ms the position may
    // be off. Sixteen of them queued (93 ms) keep the device fed through a busy
    // frame of the show or a busy machine.
    static constexpr std::uint32_t kBufferFrames = 256;
    static constexpr std::size_t kBufferCount = 16;

    ~WaveOutSound() override;

    // Opens the default output device at 44100 Hz, 16-bit stereo (whatever
    // `device` and `frequency` say); 0 when no device can be opened. The
    // device stays paused until start.
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    BOOL start() override;
    BOOL free() override;

    // The output frame being heard now: the device's own count, which moves in
    // steps of the driver's period, smoothed against the system clock and kept
    // within one step of the count.
    std::uint64_t heardFrame() override;
    // The device's own count of the frames it has played, as it last said.
    std::uint64_t deviceFrame() const { return (positionWraps_ << 32) | lastDevicePosition_; }

  private:
    bool deviceOpen() const override { return device_ != nullptr; }
    // The audio thread holds the lock while it renders; the main thread takes it
    // only to put a newly loaded module in its place.
    void lockAudio() override { decoderLock_.lock(); }
    void unlockAudio() override { decoderLock_.unlock(); }

    void audioThread();
    void fill(WAVEHDR& header);

    HWAVEOUT device_ = nullptr;
    HANDLE bufferDone_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::array<WAVEHDR, kBufferCount> headers_{};
    std::array<std::vector<std::int16_t>, kBufferCount> buffers_;
    std::vector<float> scratch_;
    std::mutex decoderLock_;

    // Audio thread to main thread.
    std::atomic<std::uint64_t> framesHanded_{0};

    // Main thread only.
    std::uint64_t positionWraps_ = 0;
    DWORD lastDevicePosition_ = 0;
    // The system time at which frame 0 was heard, by the earliest reading: a
    // reading lags the device by up to one period, never leads it. It creeps
    // forward with the time between readings (2 %, however often the position
    // is asked for) to follow drift between the device and the system clock.
    static constexpr std::int64_t kUnknownOrigin = INT64_MIN;
    static constexpr std::int64_t kCreepDivisor = 50;
    static constexpr std::int64_t kRestartNs = 50'000'000;
    std::int64_t originNs_ = kUnknownOrigin;
    std::int64_t lastReadingNs_ = 0;
    // The smallest step in which the device's count has moved.
    std::uint64_t countStep_ = 0;
};
