// Play and volume-slide requests from the main thread to the audio thread of a
// real-time player, without locks, and what the audio thread answers.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/api/bass_api.h"
#include "platform/player/module_decoder.h"

class PlaybackRequests {
  public:
    // Main thread.
    void requestPlay() { playRequests_.fetch_add(1, std::memory_order_release); }
    void requestSlide(int volume, int length, int curve);
    // BASS_IsSliding: 1 from the request until the slide's last frame is heard,
    // asked of `heardFrame` only once the audio thread has taken the slide up.
    template <class HeardFrame>
    DWORD isSliding(HeardFrame heardFrame) const {
        if (slidesRequested_ == 0) return 0;
        if (slidesStarted_.load(std::memory_order_acquire) != slidesRequested_) return 1;
        return heardFrame() < slideEndFrame_.load(std::memory_order_relaxed) ? 1 : 0;
    }

    // A newly loaded decoder, with the audio thread held off: play requests
    // made before it do not start it.
    void forgetPlays() { playsDone_ = playRequests_.load(std::memory_order_relaxed); }

    // Audio thread, before each render: hands the decoder the requests it has
    // not yet seen. `decoderBase` is the output frame of the decoder's frame 0.
    void apply(ModuleDecoder& decoder, std::uint64_t decoderBase);

    // Neither thread running.
    void reset();

  private:
    // Main thread to audio thread.
    std::atomic<std::uint32_t> playRequests_{0};
    std::atomic<std::uint64_t> slideRequest_{0};  // sequence, curve, volume, length packed

    // Audio thread to main thread.
    std::atomic<std::uint32_t> slidesStarted_{0};
    std::atomic<std::uint64_t> slideEndFrame_{0};

    // Audio thread only.
    std::uint32_t playsDone_ = 0;
    std::uint32_t slidesDone_ = 0;

    // Main thread only.
    std::uint32_t slidesRequested_ = 0;
};
