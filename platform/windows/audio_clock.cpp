#include "platform/windows/audio_clock.h"

#include <algorithm>

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

}  // namespace

void AudioEngineClock::restarted(std::uint64_t base, std::uint64_t frequency) {
    // The frames queued to the old stream are gone: the new one starts where writing stands.
    base_ = std::max(base, heard_);
    frequency_ = frequency;
    anchored_ = false;
    lost_ = false;
}

void AudioEngineClock::lost(std::int64_t now, std::uint64_t written) {
    if (lost_) return;
    lostFrame_ = carried(now, written);
    lostAt_ = now;
    lost_ = true;
}

std::uint64_t AudioEngineClock::replied(const EngineReply& reply, std::uint64_t written) {
    if (frequency_ == 0 || lost_) return carried(reply.now, written);
    // Split so that hours of a byte position times the rate stay within 64 bits.
    const std::uint64_t frame = base_ + reply.position / frequency_ * rate_ +
                                reply.position % frequency_ * rate_ / frequency_;
    const auto stamp = static_cast<std::int64_t>(reply.stamp);
    const bool stampBelievable =
        reply.stamp != 0 && stamp > reply.now - kStampSlack && stamp < reply.now + kStampSlack;
    // A stamp ahead of the counter would carry the reply back in time: the position is then now's.
    const std::int64_t at = stampBelievable ? std::min(stamp, reply.now) : reply.now;
    // A position moves on from when the engine first gave it; one that goes back within a
    // stream is not believed.
    if (!anchored_ || frame > anchorFrame_) {
        anchored_ = true;
        anchorFrame_ = frame;
        anchorAt_ = at;
    }
    return carried(reply.now, written);
}

std::uint64_t AudioEngineClock::carried(std::int64_t now, std::uint64_t written) {
    if (lost_) {
        // No engine to ask: the tune's own pace, unheard.
        const std::int64_t since = std::max<std::int64_t>(now - lostAt_, 0);
        const std::uint64_t frame =
            lostFrame_ + static_cast<std::uint64_t>(since) / kTicksPerSecond * rate_ +
            static_cast<std::uint64_t>(since) % kTicksPerSecond * rate_ / kTicksPerSecond;
        heard_ = std::max(heard_, std::min(frame, written));
    } else if (anchored_) {
        const std::int64_t since = std::clamp<std::int64_t>(now - anchorAt_, 0, carryLimit_);
        const std::uint64_t frame =
            anchorFrame_ + static_cast<std::uint64_t>(since) * rate_ / kTicksPerSecond;
        heard_ = std::max(heard_, std::min(frame, written));
    }
    return heard_;
}
