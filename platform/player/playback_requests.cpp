/*
 * Requests travel as sequence numbers rather than flags: the main thread counts up, and apply()
 * acts when the number differs from the last one it handled. Requests made between two renders
 * therefore merge into one, and the newest slide wins. The answer goes back as an end frame and
 * the number of the slide it belongs to.
 */
#include "platform/player/playback_requests.h"

#include <algorithm>

namespace {

// A slide request in one word, so the audio thread never sees half of one.
std::uint64_t packSlide(std::uint32_t sequence, int volume, int length, int curve) {
    // Slide 3 to volume 50 over length 1000 with curve 1 packs as 0x0003'0132'0000'03E8.
    return (std::uint64_t{sequence & 0xFFFF} << 48) | (std::uint64_t{curve == 1 ? 1u : 0u} << 40) |
           (std::uint64_t(std::clamp(volume, 0, 100)) << 32) | std::uint64_t(std::max(length, 0));
}

}  // namespace

void PlaybackRequests::requestSlide(int volume, int length, int curve) {
    slidesRequested_ = (slidesRequested_ + 1) & 0xFFFF;
    slideRequest_.store(packSlide(slidesRequested_, volume, length, curve),
                        std::memory_order_release);
}

void PlaybackRequests::apply(ModuleDecoder& decoder, std::uint64_t decoderBase) {
    const std::uint32_t plays = playRequests_.load(std::memory_order_acquire);
    if (plays != playsDone_) {
        playsDone_ = plays;
        decoder.play();
    }
    const std::uint64_t slide = slideRequest_.load(std::memory_order_acquire);
    const auto slideSequence = static_cast<std::uint32_t>(slide >> 48);
    if (slideSequence != slidesDone_) {
        slidesDone_ = slideSequence;
        const VolumeSlide v = volumeSlideOf(static_cast<int>((slide >> 32) & 0xFF),
                                            static_cast<int>(slide & 0xFFFFFFFF),
                                            static_cast<int>((slide >> 40) & 0xFF));
        decoder.slideVolume(v.target, v.frames, v.curve);
        // The end frame is stored before the number's release, so a reader that acquires the
        // matching number cannot see the previous slide's end.
        slideEndFrame_.store(decoderBase + decoder.slideEndFrame(), std::memory_order_relaxed);
        slidesStarted_.store(slideSequence, std::memory_order_release);
    }
}

void PlaybackRequests::reset() {
    playsDone_ = slidesDone_ = slidesRequested_ = 0;
    playRequests_.store(0);
    slideRequest_.store(0);
    slidesStarted_.store(0);
    slideEndFrame_.store(0);
}
