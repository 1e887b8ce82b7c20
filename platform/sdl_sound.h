// The sound library on SDL2: the module player's decoder fed to the default
// output device from SDL's audio thread.
//
// While the device runs, the audio thread alone touches the decoder. The main
// thread asks for play and slides through atomic requests, and reads the
// heard position from what the audio thread publishes: the row starts and the
// frames handed to the device, and when.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/bass_api.h"
#include "platform/sound_clock.h"
#include "platform/sound_decoder.h"
#include "platform/sound_requests.h"

class SdlSound : public SoundSystem {
  public:
    // Frames per device buffer: 11.6 ms, short enough for a tight position,
    // long enough that a busy machine does not starve the device.
    static constexpr std::uint16_t kBufferFrames = 512;

    ~SdlSound() override;

    // Opens the default output device at 44100 Hz stereo (whatever `device` and
    // `frequency` say); 0 when no device can be opened. The device stays
    // paused until start.
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                     DWORD flags) override;
    BOOL start() override;
    BOOL musicPlay(HMUSIC music) override;
    DWORD channelGetPosition(DWORD handle) override;
    BOOL slideVolume(int volume, int length, int curve) override;
    DWORD isSliding() override;
    BOOL free() override;

  private:
    static void audioCallback(void* self, std::uint8_t* stream, int bytes);
    void fill(float* out, std::size_t frames);
    std::uint64_t heardFrame();

    std::uint32_t device_ = 0;
    std::unique_ptr<PlaybackClock> clock_;
    RowStartLog rows_;
    HMUSIC handle_ = 0;
    HMUSIC loads_ = 0;

    // The audio thread's while the device runs; swapped only with the device locked.
    std::unique_ptr<ModuleDecoder> decoder_;
    std::uint64_t decoderBase_ = 0;  // output frame at which the decoder's frame 0 goes out
    std::uint64_t outputFrames_ = 0;
    PlaybackRequests requests_;

    // Main thread only.
    std::uint64_t lastHeard_ = 0;
};
