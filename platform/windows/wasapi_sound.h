// The sound library on WASAPI: the module player's decoder fed to the default
// render endpoint in shared mode, event-driven, from a thread of its own. The
// engine converts the tune's 44100 Hz 16-bit stereo to its mix format.
//
// The heard position is the engine's own clock (IAudioClock), which tells the
// sample playing through the speakers and when: what the listener hears, not
// what was handed over.
//
// Should the device go away (the engine says it is invalidated, or the
// default endpoint changes), the audio thread says so once, renders the tune
// on unheard at its pace and looks for the default endpoint again every half
// second to a second; the stream opened there carries on from the tune's
// current position, and says so once.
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
    std::uint64_t periodFrames() const;

    // What the stream is, for the debugger line, and why init failed.
    std::string description() const;
    const std::string& failure() const { return failure_; }

  private:
    // One stream on one endpoint, with what the engine granted.
    struct Stream {
        IMMDevice* device = nullptr;
        IAudioClient* client = nullptr;
        IAudioRenderClient* render = nullptr;
        IAudioClock* clock = nullptr;
        HANDLE bufferWanted = nullptr;
        UINT32 bufferFrames = 0;
        REFERENCE_TIME period = 0;
        std::uint64_t frequency = 0;
        bool converted = false;
    };
    class DefaultDeviceWatch;

    bool deviceOpen() const override { return opened_; }
    void lockAudio() override { decoderLock_.lock(); }
    void unlockAudio() override { decoderLock_.unlock(); }

    // Opens the default render endpoint into `stream`; false with `failure` set when it cannot.
    static bool open(Stream& stream, std::string& failure);
    static void release(Stream& stream);
    void audioThread();
    // Fills what the engine's buffer has room for; the engine's error when the stream is lost.
    HRESULT fill();
    // Audio thread: the stream is gone, for `why`; the tune goes on unheard.
    void lose(const std::string& why);
    // Audio thread: the tune rendered on unheard at its pace since the loss.
    void renderUnheard();
    // Audio thread: a stream on the default endpoint again; false when there is none yet.
    bool reopen();

    Stream stream_;  // changed by the audio thread only, under streamLock_
    IMMDeviceEnumerator* devices_ = nullptr;
    DefaultDeviceWatch* watch_ = nullptr;
    HANDLE wake_ = nullptr;
    bool comStarted_ = false;
    bool opened_ = false;
    std::string failure_;

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> defaultChanged_{false};
    std::atomic<HRESULT> startFailed_{S_OK};
    std::vector<float> scratch_;
    std::mutex decoderLock_;
    // Held while the stream is swapped, and by the main thread while it asks the engine's clock.
    mutable std::mutex streamLock_;

    // Audio thread to main thread, under streamLock_: losses and streams opened anew, and the
    // output frame that is a new stream's frame 0.
    unsigned losses_ = 0;
    unsigned reopened_ = 0;
    std::uint64_t streamBase_ = 0;

    // Audio thread to main thread.
    std::atomic<std::uint64_t> framesWritten_{0};

    // Audio thread only, while the stream is lost.
    std::int64_t lostAt_ = 0;
    std::uint64_t writtenAtLoss_ = 0;

    // Main thread only.
    AudioEngineClock clock_{ModuleDecoder::kRate, 0};
    unsigned lossesSeen_ = 0;
    unsigned reopenedSeen_ = 0;
};
