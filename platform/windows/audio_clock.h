// Which output frame the listener hears, by the audio engine's own clock
// (IAudioClock), kept apart from COM so it can be checked on recorded replies
// on any machine.
//
// The engine answers with the position of the sample playing through the
// speakers, in units of a frequency it names, and the performance-counter
// moment that position was current. The heard frame moves on from the first
// moment the engine gave a position (one that moves in whole periods, as
// Wine's does, is stamped again at every reply) at the sample rate, at most
// one period beyond it (a stalled engine stops being believed), never back
// and never past the frames written. A moment of 0, or one far from now, is
// taken as now. Should the stream be lost (its device gone), the frame runs on
// at the rate from where it was heard, until a stream opened anew, perhaps
// on another device, counts from 0 again.
#pragma once

#include <cstdint>

// One reply of IAudioClock::GetPosition, and the counter when it was taken,
// all times in the engine's 100 ns units.
struct EngineReply {
    std::uint64_t position = 0;  // in units of the clock's frequency
    std::uint64_t stamp = 0;     // counter moment the position was current; 0 when unknown
    std::int64_t now = 0;        // counter when the reply came back
};

class AudioEngineClock {
  public:
    // A stamp further than this from now is not the engine's (Wine has returned
    // overflowed ones): half a second, far beyond any buffer the stream asks for.
    static constexpr std::int64_t kStampSlack = 5'000'000;

    // Output frames at `rate`; a position is believed for `carryLimit` ticks past
    // its first stamp (the engine's period).
    AudioEngineClock(std::uint32_t rate, std::int64_t carryLimit)
        : rate_(rate), carryLimit_(carryLimit) {}

    // A new stream plays from here: its position 0 is output frame `base`, in
    // units of `frequency` (IAudioClock::GetFrequency).
    void restarted(std::uint64_t base, std::uint64_t frequency);
    // The stream is gone at `now`: from the frame heard then the clock runs on
    // at the rate, never past what was written, and replies are not believed
    // until restarted.
    void lost(std::int64_t now, std::uint64_t written);
    bool isLost() const { return lost_; }

    // The frame heard at `reply.now`, by that reply, of `written` frames written.
    std::uint64_t replied(const EngineReply& reply, std::uint64_t written);
    // The frame heard at `now` by the last reply (when the engine did not answer).
    std::uint64_t carried(std::int64_t now, std::uint64_t written);

    // The engine's position of the last reply believed, in output frames.
    std::uint64_t engineFrame() const { return anchorFrame_; }

  private:
    std::uint32_t rate_;
    std::int64_t carryLimit_;
    std::uint64_t base_ = 0;
    std::uint64_t frequency_ = 0;
    bool anchored_ = false;
    std::uint64_t anchorFrame_ = 0;
    std::int64_t anchorAt_ = 0;
    std::uint64_t heard_ = 0;
    bool lost_ = false;
    std::uint64_t lostFrame_ = 0;
    std::int64_t lostAt_ = 0;
};
