/*
 * Turns buffer requests into an estimate of when frame 0 was heard, from which heardFrame counts;
 * one thread alone may call handed, whose own count is not atomic.
 */
#include "platform/player/playback_clock.h"

#include <algorithm>

PlaybackClock::PlaybackClock(std::uint32_t rate, std::uint32_t queuedFrames)
    : rate_(rate), queuedFrames_(queuedFrames) {}

std::int64_t PlaybackClock::nanosecondsOf(std::uint64_t frames) const {
    return static_cast<std::int64_t>(frames * 1'000'000'000 / rate_);
}

void PlaybackClock::handed(std::int64_t requestNs, std::uint32_t frames) {
    // Until the device holds a full queue it asks for buffers as fast as they
    // come, and its requests tell nothing about its play head.
    if (handedByAudio_ >= queuedFrames_) {
        // With 8820 frames handed, 4410 queued and a rate of 44100, frame 4410 is heard now, so
        // frame 0 was 100 ms ago.
        const std::int64_t reading = requestNs - nanosecondsOf(handedByAudio_ - queuedFrames_);
        std::int64_t origin = originNs_.load(std::memory_order_relaxed);
        if (origin == kUnknown || reading > origin + kRestartNs) {
            origin = reading;
        } else {
            // An earlier reading is taken at once, a later one by at most kCreepNs.
            origin = std::min(origin + kCreepNs, reading);
        }
        originNs_.store(origin, std::memory_order_relaxed);
    }
    handedByAudio_ += frames;
    // Stored last, with release, so a reader that sees this count also sees its origin.
    handed_.store(handedByAudio_, std::memory_order_release);
}

std::uint64_t PlaybackClock::heardFrame(std::int64_t nowNs) const {
    const std::uint64_t handed = handed_.load(std::memory_order_acquire);
    const std::int64_t origin = originNs_.load(std::memory_order_relaxed);
    if (origin == kUnknown || nowNs <= origin) return 0;
    const std::int64_t since = nowNs - origin;
    const auto frames = static_cast<std::uint64_t>(since) * rate_ / 1'000'000'000;
    // Holds the answer at the last frame handed when buffers stop coming.
    return std::min(frames, handed);
}
