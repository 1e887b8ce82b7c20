// What the real-time players share: the module's decoder rendered by an audio
// thread of the driver's own, play and slide requests handed to that thread
// without locks, and the heard position found in the rows it has output.
//
// While the device runs, the audio thread alone touches the decoder; the main
// thread puts a newly loaded one in its place only with the audio thread held
// off (lockAudio). A driver says whether its device is open, how to hold off
// its audio thread, and which output frame is heard now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/player/module_decoder.h"
#include "platform/player/playback_clock.h"
#include "platform/player/playback_requests.h"
#include "platform/player/row_start_log.h"
#include "platform/api/sound_system.h"

class SoundPlayer : public SoundSystem {
  public:
    HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                     DWORD flags) override;
    BOOL musicPlay(HMUSIC music) override;
    DWORD channelGetPosition(DWORD handle) override;
    BOOL slideVolume(int volume, int length, int curve) override;
    DWORD isSliding() override;

    // Main thread: the output frame heard now, for whoever measures the player.
    std::uint64_t heardNow() { return heardFrame(); }

  protected:
    virtual bool deviceOpen() const = 0;
    virtual void lockAudio() = 0;
    virtual void unlockAudio() = 0;
    // Main thread: the output frame being heard now, never less than before.
    virtual std::uint64_t heardFrame() = 0;

    // Main thread: the heard frame moves only forward.
    std::uint64_t heardAtLeast(std::uint64_t frame);
    // Audio thread, with the decoder its own: the next `frames` frames of the
    // module (silence when none is loaded), their row starts logged.
    void renderModule(float* out, std::size_t frames);
    // Neither thread running: nothing loaded, nothing output, nothing asked.
    void forgetPlayback();

    RowStartLog rows_;
    HMUSIC handle_ = 0;
    HMUSIC loads_ = 0;

    // The audio thread's while the device runs.
    std::unique_ptr<ModuleDecoder> decoder_;
    std::uint64_t decoderBase_ = 0;  // output frame at which the decoder's frame 0 goes out
    std::uint64_t outputFrames_ = 0;
    PlaybackRequests requests_;

    // Main thread only.
    std::uint64_t lastHeard_ = 0;
};

// The system clock the players time the device against, in nanoseconds.
std::int64_t steadyNowNs();
