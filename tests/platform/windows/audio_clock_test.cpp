// The audio engine's clock, on IAudioClock replies recorded from Wine 8's
// WASAPI on a PulseAudio null sink (44100 Hz 16-bit stereo, a buffer of 80 ms
// asked for, a period of 10 ms). The position is in bytes (frequency 176400):
// it moves in whole periods of 1764 bytes, 441 frames, and its stamp is the
// moment of the call, not of the period's start.
#include "platform/windows/audio_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint64_t kFrequency = 176400;
constexpr std::int64_t kPeriod = 100'000;  // 10 ms in 100 ns ticks
constexpr std::uint64_t kPeriodFrames = 441;
constexpr std::uint64_t kPlenty = 1'000'000;  // frames written, beyond anything heard here

AudioEngineClock startedClock() {
    AudioEngineClock clock(kRate, kPeriod);
    clock.restarted(0, kFrequency);
    return clock;
}

// Position, stamp and counter on return, every 2 ms while the stream played:
// three periods' steps.
const EngineReply kSteps[] = {
    {45864, 8414637168, 8414637169}, {45864, 8414658480, 8414658481},
    {45864, 8414700351, 8414700353}, {45864, 8414786463, 8414786473},
    {47628, 8414790981, 8414790982}, {47628, 8414842428, 8414842434},
    {47628, 8414928465, 8414928467}, {49392, 8414944973, 8414944975},
    {49392, 8415029560, 8415029562},
};

// Each position is heard from the stamp of the first reply that gave it,
// moving on at the rate until the next: Wine's stamp is the moment of each
// call, so a later reply of the same position tells nothing newer.
TEST(AudioEngineClock, EachPositionIsHeardFromItsFirstStampOnAndNeverBack) {
    AudioEngineClock clock = startedClock();
    const struct {
        std::size_t reply;
        std::uint64_t heard;
    } expected[] = {
        {0, 11466},        // 45864 bytes, just stamped
        {1, 11466 + 93},   // 2.13 ms since 45864 was first given
        {2, 11466 + 278},  // 6.32 ms
        {3, 11466 + 441},  // 14.9 ms: no more than a period
        {4, 11907},        // 47628 bytes, the next period, just stamped
        {5, 11907 + 226},  // 5.15 ms
        {6, 11907 + 441},  // 13.7 ms: a period
        {7, 12348},        // 49392 bytes
        {8, 12348 + 373},  // 8.46 ms
    };
    for (const auto& e : expected)
        EXPECT_EQ(clock.replied(kSteps[e.reply], kPlenty), e.heard) << "reply " << e.reply;
    EXPECT_EQ(clock.engineFrame(), 49392u / 4);
}

TEST(AudioEngineClock, BetweenRepliesTheFrameMovesOnAtTheRateUpToAPeriod) {
    AudioEngineClock clock = startedClock();
    const EngineReply& reply = kSteps[4];  // 47628 bytes: frame 11907
    ASSERT_EQ(clock.replied(reply, kPlenty), 11907u);
    const struct {
        std::int64_t after;  // ticks after the stamp
        std::uint64_t heard;
    } cases[] = {
        {50'000, 11907 + 220},     // 5 ms: 220.5 frames
        {100'000, 11907 + 441},    // one period: as far as a position is believed
        {3'000'000, 11907 + 441},  // a stalled engine does not carry it further
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock.carried(static_cast<std::int64_t>(reply.stamp) + c.after, kPlenty), c.heard)
            << c.after << " ticks after the stamp";
}

TEST(AudioEngineClock, NeverAFrameNotYetWritten) {
    AudioEngineClock clock = startedClock();
    EXPECT_EQ(clock.replied(kSteps[0], 11000), 11000u);
    EXPECT_EQ(clock.carried(static_cast<std::int64_t>(kSteps[0].stamp) + kPeriod, 11300), 11300u);
    // What was heard stays heard, whatever is said of writing later.
    EXPECT_EQ(clock.replied(kSteps[1], 11100), 11300u);
}

// The writer stopped for 300 ms: the buffer ran dry at 82908 bytes and the
// engine's position stood there, reply after reply, 2 ms apart.
const EngineReply kStalled[] = {
    {81144, 8417840042, 8417840045}, {81144, 8417861272, 8417861274},
    {82908, 8417865843, 8417865845}, {82908, 8417887351, 8417887353},
    {82908, 8417929817, 8417929819}, {82908, 8417993460, 8417993462},
    {82908, 8418019768, 8418019770}, {82908, 8418083458, 8418083460},
};

TEST(AudioEngineClock, AStalledPositionDuringAnUnderrunHoldsTheFrameWhereTheSoundStopped) {
    // Starved, the buffer held nothing more: all that was written, 82908 bytes, had played.
    constexpr std::uint64_t kWritten = 82908 / 4;
    AudioEngineClock clock = startedClock();
    std::uint64_t heard = 0;
    for (const EngineReply& reply : kStalled) {
        heard = clock.replied(reply, kWritten);
        EXPECT_LE(clock.carried(reply.now + 10'000, kWritten), kWritten);
    }
    EXPECT_EQ(heard, kWritten);
    EXPECT_EQ(clock.carried(kStalled[7].now + 3'000'000, kWritten), kWritten);
    // Had more been written, the engine's standing position is believed a period at most.
    AudioEngineClock unbounded = startedClock();
    for (const EngineReply& reply : kStalled) unbounded.replied(reply, kPlenty);
    EXPECT_EQ(unbounded.carried(kStalled[7].now + 3'000'000, kPlenty), kWritten + kPeriodFrames);
}

TEST(AudioEngineClock, AStampOfZeroOrFarFromNowIsTakenAsNow) {
    const EngineReply recorded = kSteps[4];  // frame 11907, stamped 1 tick before now
    const auto now = static_cast<std::uint64_t>(recorded.now);
    const struct {
        const char* what;
        std::uint64_t stamp;
        std::uint64_t heard;
    } cases[] = {
        {"5 ms before now", now - 50'000, 11907 + 220},
        {"zero", 0, 11907},
        {"overflowed (the counter times 10^7 past 64 bits)", now * 10'000'000, 11907},
        {"a second before now", now - 10'000'000, 11907},
        {"an hour ahead", now + 36'000'000'000, 11907},
        {"a millisecond ahead", now + 10'000, 11907},
    };
    for (const auto& c : cases) {
        AudioEngineClock clock = startedClock();
        EXPECT_EQ(clock.replied({recorded.position, c.stamp, recorded.now}, kPlenty), c.heard)
            << c.what;
    }
}

// Stopped, reset and started again: the position starts over from 0, every
// 10 ms of it one period.
const EngineReply kRestarted[] = {
    {0, 8425797121, 8425797123},
    {1764, 8425880485, 8425880487},
    {3528, 8425983795, 8425983797},
    {5292, 8426138574, 8426138576},
};

TEST(AudioEngineClock, ARestartedStreamCountsOnFromWhereWritingStoodWithoutGoingBack) {
    AudioEngineClock clock = startedClock();
    for (const EngineReply& reply : kStalled) clock.replied(reply, 20'800);
    ASSERT_EQ(clock.carried(kStalled[7].now + 3'000'000, 20'800), 20'800u);
    // The new stream's frame 0 is the next frame written: 20800.
    clock.restarted(20'800, kFrequency);
    const std::uint64_t expected[] = {20'800, 20'800 + 441, 20'800 + 882, 20'800 + 1323};
    for (std::size_t i = 0; i < std::size(kRestarted); ++i)
        EXPECT_EQ(clock.replied(kRestarted[i], kPlenty), expected[i]) << "reply " << i;
    // Without a restart, a position that goes back is not believed.
    EXPECT_EQ(clock.replied(kRestarted[0], kPlenty), 20'800u + 1323);
    EXPECT_EQ(clock.engineFrame(), 20'800u + 1323);
}

// The device went away 8.46 ms after the last reply of kSteps (frame 12721
// heard): the tune goes on at its pace unheard, whatever the dead stream says.
TEST(AudioEngineClock, ALostStreamRunsOnAtTheRateFromTheFrameHeardNeverPastWhatWasWritten) {
    AudioEngineClock clock = startedClock();
    for (const EngineReply& reply : kSteps) clock.replied(reply, kPlenty);
    const std::int64_t lostAt = kSteps[8].now;
    clock.lost(lostAt, kPlenty);
    ASSERT_TRUE(clock.isLost());
    const struct {
        std::int64_t after;  // ticks after the loss
        std::uint64_t written;
        std::uint64_t heard;
    } cases[] = {
        {0, kPlenty, 12721},
        {100'000, kPlenty, 12721 + 441},       // 10 ms: no longer held to a period
        {5'000'000, 20'000, 20'000},           // half a second, but only 20000 written
        {10'000'000, kPlenty, 12721 + 44100},  // a second
        {36'000'000'000, 200'000'000, 12721 + 158'760'000},  // an hour without a device
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock.carried(lostAt + c.after, c.written), c.heard) << c.after << " ticks";
    // The old engine's position is not believed once its stream is lost.
    AudioEngineClock again = startedClock();
    for (const EngineReply& reply : kSteps) again.replied(reply, kPlenty);
    again.lost(lostAt, kPlenty);
    EXPECT_EQ(again.replied({0, 0, lostAt + 10'000'000}, kPlenty), 12721u + 44'100);
    EXPECT_EQ(again.replied(kSteps[8], kPlenty), 12721u + 44'100) << "a reply from before";
}

// Reopened on the new default device, the stream's position starts at 0
// again, perhaps in another unit: it counts on from the first frame written
// to it, the frame heard standing until the new engine's first reply.
TEST(AudioEngineClock, AStreamReopenedOnANewDeviceCountsOnFromItsFirstFrameWithoutGoingBack) {
    const std::int64_t lostAt = kSteps[8].now;
    const std::uint64_t heardAtReopen = 12721 + 44100;  // a second without a device
    const struct {
        const char* what;
        std::uint64_t base;       // frames written when the new stream opened
        std::uint64_t frequency;  // of the new engine's clock
        std::uint64_t position;   // its first reply
        std::uint64_t heard;
    } cases[] = {
        {"bytes at 44100 Hz, just started", 60'000, kFrequency, 0, 60'000},
        {"bytes, a period in", 60'000, kFrequency, 1764, 60'441},
        {"100 ns units, half a second in", 60'000, 10'000'000, 5'000'000, 60'000 + 22'050},
        {"opened before the loss was seen: the heard frame stays", 50'000, kFrequency, 0,
         heardAtReopen},
    };
    for (const auto& c : cases) {
        AudioEngineClock clock = startedClock();
        for (const EngineReply& reply : kSteps) clock.replied(reply, kPlenty);
        clock.lost(lostAt, kPlenty);
        const std::int64_t reopenedAt = lostAt + 10'000'000;
        ASSERT_EQ(clock.carried(reopenedAt, kPlenty), heardAtReopen) << c.what;
        clock.restarted(c.base, c.frequency);
        EXPECT_FALSE(clock.isLost()) << c.what;
        EXPECT_EQ(clock.carried(reopenedAt + 50'000, kPlenty), heardAtReopen)
            << c.what << ": before the new engine's first reply";
        const std::int64_t replyAt = reopenedAt + 100'000;
        EXPECT_EQ(
            clock.replied({c.position, static_cast<std::uint64_t>(replyAt), replyAt}, kPlenty),
            c.heard)
            << c.what;
        // From there the new engine's replies are believed as before.
        EXPECT_EQ(clock.carried(replyAt + kPeriod, kPlenty), c.heard + kPeriodFrames) << c.what;
    }
}

TEST(AudioEngineClock, NoFrameIsHeardBeforeTheFirstReplyOrWithoutAFrequency) {
    AudioEngineClock clock(kRate, kPeriod);
    EXPECT_EQ(clock.carried(kSteps[0].now, kPlenty), 0u);
    EXPECT_EQ(clock.replied(kSteps[0], kPlenty), 0u) << "no frequency yet";
    clock.restarted(0, kFrequency);
    EXPECT_EQ(clock.replied(kSteps[0], kPlenty), 11466u);
}

}  // namespace
