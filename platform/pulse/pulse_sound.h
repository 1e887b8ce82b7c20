// The sound library on a PulseAudio-compatible sound server (PulseAudio
// itself, or PipeWire through pipewire-pulse): the module player's decoder
// fed to one playback stream from libpulse's own thread, and the heard
// position taken from the server's timing replies, so the picture follows
// what the listener hears whatever latency the server runs at.
//
// The stream is asked for kTargetLatencyMs of latency, which the server may
// change (PULSE_LATENCY_MSEC does). It plays silence from init on: a sink
// that has run idle may have rendered up to seconds ahead, which a newly
// started stream waits out before it is heard; begun at init, that wait
// passes during the black pause rather than at the tune's first row, and
// start() holds the tune back until the server has begun to take the
// stream, so the first row is heard as the pause ends. If the
// server goes away the tune plays on unheard at its own pace, and so does
// the show.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/bass_api.h"
#include "platform/player/sound_player.h"
#include "platform/pulse/server_clock.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

class PulseSound : public SoundPlayer {
  public:
    // Between the frame handed over and the frame heard: room enough that a
    // busy machine does not starve the server, and no more.
    static constexpr std::uint32_t kTargetLatencyMs = 60;

    ~PulseSound() override;

    // Connects to the sound server and opens a playback stream at 44100 Hz
    // stereo (whatever `device` and `frequency` say); 0 when no server
    // answers or the stream cannot be made, with the reason in failure().
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    BOOL start() override;
    BOOL free() override;

    // Why init failed, for a line on standard error.
    const std::string& failure() const { return failure_; }
    // What the server is and what it granted, once init succeeded.
    std::string description() const;

  private:
    std::uint64_t heardFrame() override;
    bool deviceOpen() const override { return stream_ != nullptr; }
    void lockAudio() override { audio_.lock(); }
    void unlockAudio() override { audio_.unlock(); }

    // libpulse's thread.
    static void contextState(pa_context* context, void* self);
    static void streamState(pa_stream* stream, void* self);
    static void streamWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void streamLatency(pa_stream* stream, void* self);
    static void streamUnderflow(pa_stream* stream, void* self);
    void write(pa_stream* stream, std::size_t bytes);
    void serverLost();
    // After the server is gone: renders the tune unheard at its pace.
    void renderUnheard();
    // Waits, with the mainloop locked, until `ready` or `failed` holds or
    // `timeoutUs` pass; says whether `ready` holds.
    template <class Ready, class Failed>
    bool waitFor(Ready ready, Failed failed, std::uint64_t timeoutUs);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::string failure_;
    std::string serverName_;

    std::mutex audio_;  // held while the decoder renders
    std::unique_ptr<ServerClock> clock_;
    std::vector<float> scratch_;
    bool priorityAsked_ = false;  // libpulse's thread
    bool serverReads_ = false;    // under the mainloop's lock: the sink has taken stream data

    std::thread unheard_;
    std::mutex unheardLock_;
    std::condition_variable unheardWake_;
    bool serverGone_ = false;  // under unheardLock_
    bool stopping_ = false;    // under unheardLock_
};
