// What the audio thread tells the main thread, without locks: which frame of
// the output is being heard now.
#pragma once

#include <atomic>
#include <cstdint>

// Follows the output device's play head. The audio thread reports each buffer
// it hands over and when the device asked for it; any thread asks which frame
// is heard at a given moment.
//
// Model: when the device asks for a buffer, the frames handed before it that it
// still holds are `queuedFrames`; so the frame heard at that moment is the
// number handed so far minus the queue. A late-scheduled request only makes
// that moment look later, never earlier, so the clock keeps the earliest
// reading and lets it creep forward slowly to follow drift between the device
// and the system clock.
class PlaybackClock {
  public:
    PlaybackClock(std::uint32_t rate, std::uint32_t queuedFrames);

    // Audio thread: the device asked at `requestNs` for `frames` frames, handed now.
    void handed(std::int64_t requestNs, std::uint32_t frames);
    // Any thread: the frame heard at `nowNs` (never one not yet handed).
    std::uint64_t heardFrame(std::int64_t nowNs) const;
    std::uint64_t framesHanded() const { return handed_.load(std::memory_order_acquire); }

    // How far the earliest reading moves forward per buffer, and the lateness
    // taken as a device restart (after a stall or a pause) rather than jitter.
    static constexpr std::int64_t kCreepNs = 20'000;
    static constexpr std::int64_t kRestartNs = 50'000'000;

  private:
    std::int64_t nanosecondsOf(std::uint64_t frames) const;

    const std::uint32_t rate_;
    const std::uint32_t queuedFrames_;
    static constexpr std::int64_t kUnknown = INT64_MIN;

    std::uint64_t handedByAudio_ = 0;  // audio thread's own count
    // The system time at which frame 0 was heard, by the earliest reading.
    std::atomic<std::int64_t> originNs_{kUnknown};
    std::atomic<std::uint64_t> handed_{0};
};
