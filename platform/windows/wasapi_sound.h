// The sound library on WASAPI: the module player's decoder fed to the default
// render endpoint in shared mode, event-driven, from a thread of its own. The
// engine converts the tune's 44100 Hz 16-bit stereo to its mix format.
//
// The heard position is the engine's own clock (IAudioClock), which tells the
// sample playing through the speakers and when: what the listener hears, not
// what was handed over.
#pragma once

// clang-format off
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
// clang-format on

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/player/sound_player.h"
#include "platform/windows/audio_clock.h"

class WasapiSound : public SoundPlayer {
  public:
    // The buffer asked of the engine: 80 ms, enough for a busy frame of the
    // show; the engine wakes the thread once a period (10 ms by default).
    static constexpr REFERENCE_TIME kBufferTicks = 800'000;

    ~WasapiSound() override;

    // Opens the default render endpoint; 0 when it cannot (no endpoint, shared
    // mode refused, no WASAPI at all), failure() then says why. The stream
    // stays stopped, its buffer full of silence, until start.
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    BOOL start() override;
    BOOL free() override;

    // The output frame being heard now, by the engine's clock.
    std::uint64_t heardFrame() override;
    // The engine's position of its last reply, in output frames.
    std::uint64_t deviceFrame() const { return clock_.engineFrame(); }
    // The engine's period, in output frames.
    std::uint64_t periodFrames() const {
        return static_cast<std::uint64_t>(period_) * ModuleDecoder::kRate / 10'000'000;
    }

    // What the stream is, for the debugger line, and why init failed.
    std::string description() const;
    const std::string& failure() const { return failure_; }

  private:
    bool deviceOpen() const override { return client_ != nullptr; }
    void lockAudio() override { decoderLock_.lock(); }
    void unlockAudio() override { decoderLock_.unlock(); }

    bool open();
    void release();
    void audioThread();
    // Fills what the engine's buffer has room for; false when the stream is lost.
    bool fill();

    IMMDevice* device_ = nullptr;
    IAudioClient* client_ = nullptr;
    IAudioRenderClient* render_ = nullptr;
    IAudioClock* engineClock_ = nullptr;
    HANDLE bufferWanted_ = nullptr;
    bool comStarted_ = false;
    UINT32 bufferFrames_ = 0;
    REFERENCE_TIME period_ = 0;
    std::uint64_t frequency_ = 0;
    bool converted_ = false;
    std::string failure_;

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::vector<float> scratch_;
    std::mutex decoderLock_;

    // Audio thread to main thread.
    std::atomic<std::uint64_t> framesWritten_{0};

    // Main thread only.
    AudioEngineClock clock_{ModuleDecoder::kRate, 0};
};
