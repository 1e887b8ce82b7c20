// The sound library on SDL2: the module player's decoder fed to the default
// output device from SDL's audio thread.
//
// While the device runs, the audio thread alone touches the decoder. The main
// thread asks for play and slides through atomic requests, and reads the
// heard position from what the audio thread publishes: the row starts and the
// frames handed to the device, and when.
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

    static void audioCallback(void* self, std::uint8_t* stream, int bytes);
    void fill(float* out, std::size_t frames);

    std::uint32_t device_ = 0;
    std::unique_ptr<PlaybackClock> clock_;
};
