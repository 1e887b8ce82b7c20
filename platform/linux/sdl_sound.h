// The sound library on SDL2: the module player's decoder fed to the default
// output device from SDL's audio thread.
//
// While the device runs, the audio thread alone touches the decoder. The main
// thread asks for play and slides through atomic requests, and reads the
// heard position from what the audio thread publishes: the row starts and the
// frames handed to the device, and when.
//
// A device SDL says is gone (its sound server went away, a headset was
// unplugged) goes on being called for the tune at its pace, unheard; the
// default device is opened again 0.5 s later, then every 0.75 s and 1 s,
// until one opens and takes over. A line on standard error tells each.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/api/bass_api.h"
#include "platform/player/playback_clock.h"
#include "platform/player/sound_player.h"

class SdlSound : public SoundPlayer {
  public:
    // Frames per device buffer: 11.6 ms, short enough for a tight position,
    // long enough that a busy machine does not starve the device.
    static constexpr std::uint16_t kBufferFrames = 512;

    ~SdlSound() override;

    // Opens the default output device at 44100 Hz stereo (whatever `device` and
    // `frequency` say); 0 when no device can be opened. The device stays
    // paused until start.
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    BOOL start() override;
    BOOL free() override;

  private:
    bool deviceOpen() const override { return device_ != 0; }
    // The decoder is swapped only with the device locked.
    void lockAudio() override;
    void unlockAudio() override;
    std::uint64_t heardFrame() override;

    // Main thread, at each read of the heard frame: whether the device is
    // gone, and when gone, a new one tried now and then.
    void watchDevice();
    std::uint32_t openDevice();

    static void audioCallback(void* self, std::uint8_t* stream, int bytes);
    void fill(float* out, std::size_t frames);

    std::uint32_t device_ = 0;
    bool started_ = false;
    bool lost_ = false;
    std::int64_t nextTryNs_ = 0;
    std::int64_t tryStepNs_ = 0;
    std::unique_ptr<PlaybackClock> clock_;
};
