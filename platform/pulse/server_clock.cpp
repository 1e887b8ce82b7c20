/*
 * Tells the heard frame from an anchor, a frame known at a given time, carried forward at the
 * sample rate. Timing replies and underflows move the anchor; after a loss the clock runs from the
 * frame heard then, until rejoin() sets a new anchor. Readers take no lock: they retry when a
 * sequence number shows that the anchor changed under them.
 */
#include "platform/pulse/server_clock.h"

#include <algorithm>

TimingReply timingReplyOf(const ServerTiming& timing, std::int64_t wallNowNs,
                          std::int64_t steadyNowNs, std::uint32_t frameBytes, std::uint32_t rate) {
    TimingReply reply;
    // The reply's age is measured on the wall clock and taken off the steady one: a reply stamped
    // 10 ms ago gets the steady time of 10 ms ago.
    reply.atNs = steadyNowNs - (wallNowNs - timing.wallUs * 1'000);
    reply.readFrame = timing.readIndexBytes / frameBytes;
    // Multiplied before dividing to keep precision: 20000 us at 44100 Hz are 882 frames.
    reply.sinkFrames = static_cast<std::int64_t>(timing.sinkUs * rate / 1'000'000);
    reply.playing = timing.playing;
    return reply;
}

void ServerClock::handed(std::uint32_t frames) {
    handed_.fetch_add(frames, std::memory_order_acq_rel);
}

void ServerClock::replied(const TimingReply& reply) {
    // A reply older than what the clock stands on (an underflow noted since) tells nothing new.
    if (isLost() || (anchored_.load(std::memory_order_relaxed) &&
                     reply.atNs < anchorNs_.load(std::memory_order_relaxed)))
        return;
    // With base 96000, 6000 frames read and 882 in the sink, frame 101118 is heard. If the sink
    // holds more than was read from this stream, the position stays at the base.
    anchor(reply.atNs,
           base_.load(std::memory_order_relaxed) +
               std::max<std::int64_t>(0, reply.readFrame - reply.sinkFrames),
           reply.playing);
}

void ServerClock::stalled(std::int64_t nowNs) {
    if (isLost()) return;
    anchor(nowNs, static_cast<std::int64_t>(heardFrame(nowNs)), false);
}

// One writer at a time. The odd number and the fence after it warn readers before the first field
// changes; the even number, stored with release, publishes the finished set.
void ServerClock::anchor(std::int64_t atNs, std::int64_t frame, bool moving) {
    const std::uint64_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    anchorNs_.store(atNs, std::memory_order_relaxed);
    anchorFrame_.store(frame, std::memory_order_relaxed);
    anchorMoving_.store(moving, std::memory_order_relaxed);
    anchored_.store(true, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

void ServerClock::lost(std::int64_t nowNs) {
    if (isLost()) return;
    // Stored before lostAtNs_, whose release store makes this frame visible to a reader that sees
    // the loss.
    lostFrame_.store(static_cast<std::int64_t>(heardFrame(nowNs)), std::memory_order_relaxed);
    lostAtNs_.store(nowNs, std::memory_order_release);
}

void ServerClock::rejoin(std::int64_t nowNs, std::int64_t streamBase) {
    if (!isLost()) return;
    // Anchored before the loss is forgotten, so no reader sees the old stream's anchor.
    anchor(nowNs, static_cast<std::int64_t>(heardFrame(nowNs)), true);
    // Set before replies count again, so the first one is measured from the new stream's start.
    base_.store(streamBase, std::memory_order_relaxed);
    lostAtNs_.store(kNever, std::memory_order_release);
}

// At 44100 Hz, 10 ms add 441 frames. A time before the anchor gives the anchor's own frame, never
// an earlier one.
std::int64_t ServerClock::extrapolate(std::int64_t frame, std::int64_t atNs, bool moving,
                                      std::int64_t nowNs) const {
    if (!moving || nowNs <= atNs) return frame;
    return frame + (nowNs - atNs) * static_cast<std::int64_t>(rate_) / 1'000'000'000;
}

std::uint64_t ServerClock::heardFrame(std::int64_t nowNs) const {
    const auto handed = static_cast<std::int64_t>(handed_.load(std::memory_order_acquire));
    std::int64_t heard = 0;
    const std::int64_t lostAt = lostAtNs_.load(std::memory_order_acquire);
    if (lostAt != kNever) {
        heard = extrapolate(lostFrame_.load(std::memory_order_relaxed), lostAt, true, nowNs);
    } else {
        std::int64_t atNs, frame;
        bool moving, anchored;
        std::uint64_t before, after;
        // Tries again if a write was under way (odd) or finished in between (changed), so time,
        // frame and motion belong to the same anchor.
        do {
            before = sequence_.load(std::memory_order_acquire);
            atNs = anchorNs_.load(std::memory_order_relaxed);
            frame = anchorFrame_.load(std::memory_order_relaxed);
            moving = anchorMoving_.load(std::memory_order_relaxed);
            anchored = anchored_.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            after = sequence_.load(std::memory_order_relaxed);
        } while ((before & 1) != 0 || before != after);
        // Before the first anchor the answer is frame 0.
        if (anchored) heard = extrapolate(frame, atNs, moving, nowNs);
    }
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(heard, 0, handed));
}
