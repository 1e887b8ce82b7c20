// The sound server's clock, on timing replies recorded from a PulseAudio 16
// server (null sink, 44100 Hz float stereo, 60 ms asked for), with no server.
#include "platform/pulse/server_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrameBytes = 8;

// As recorded: the reply's wall-clock moment (us), the wall and steady clocks
// when it arrived (ns), the read index (bytes), the sink's buffer (us), playing.
struct Recorded {
    std::int64_t wallUs, wallNowNs, steadyNowNs, readIndex;
    std::uint64_t sinkUs;
    bool playing;
};

TimingReply replyOf(const Recorded& r) {
    return timingReplyOf({r.wallUs, r.readIndex, r.sinkUs, r.playing}, r.wallNowNs, r.steadyNowNs,
                         kFrameBytes, kRate);
}

// The stream's first replies: connected to an idle sink that holds 1.58 s of
// its own buffer, then playing.
const Recorded kStart[] = {
    {1797259815435565, 1797259815435908783, 965101302895, 0, 1577078, false},
    {1797259817013259, 1797259817013270768, 966678664879, 5296, 14364, true},
    {1797259817027877, 1797259817027885604, 966693279717, 10592, 14757, true},
};
// Three seconds into the tune, every 15 ms or so; between the third and the
// fourth the server fell 6 ms behind in a 66 ms stall.
const Recorded kSteady[] = {
    {1797259820602798, 1797259820602804947, 970268199060, 1271920, 14779, true},
    {1797259820618757, 1797259820618763741, 970284157853, 1277240, 13897, true},
    {1797259820632843, 1797259820632849920, 970298244033, 1282552, 14866, true},
    {1797259820698944, 1797259820698966646, 970364360758, 1303720, 14998, true},
    {1797259820698990, 1797259820698996182, 970364390302, 1303720, 14950, true},
    {1797259820714148, 1797259820714156445, 970379550557, 1309016, 14805, true},
};
const Recorded kBeforeFreeze = {
    1797259821075384, 1797259821075391751, 970740785863, 1436504, 14905, true};
const Recorded kAfterFreeze = {
    1797259824078205, 1797259824078225395, 973743619507, 1457672, 14963, true};

TEST(ServerClock, ARecordedReplyBecomesTheFrameHeardAtItsMomentOnTheSteadyClock) {
    // The reply was current 11.768 us before it arrived; 5296 bytes are 662
    // frames, of which 14364 us (633 frames) were still in the sink.
    const TimingReply reply = replyOf(kStart[1]);
    EXPECT_EQ(reply.atNs, 966678653111);
    EXPECT_EQ(reply.readFrame, 662);
    EXPECT_EQ(reply.sinkFrames, 633);
    EXPECT_TRUE(reply.playing);

    ServerClock clock(kRate);
    clock.handed(10'000);
    EXPECT_EQ(clock.heardFrame(reply.atNs), 0u) << "no reply yet";
    clock.replied(reply);
    EXPECT_EQ(clock.heardFrame(reply.atNs), 29u);
    EXPECT_EQ(clock.heardFrame(reply.atNs + 10'000'000), 29u + 441u);
    EXPECT_EQ(clock.heardFrame(reply.atNs - 10'000'000), 29u) << "not before its moment";
}

TEST(ServerClock, AStreamNotYetPlayingIsHeardAtFrameZeroAndStandsStill) {
    // The idle sink's buffer is longer than all that was read: nothing heard yet.
    ServerClock clock(kRate);
    clock.handed(10'000);
    const TimingReply reply = replyOf(kStart[0]);
    EXPECT_FALSE(reply.playing);
    clock.replied(reply);
    EXPECT_EQ(clock.heardFrame(reply.atNs), 0u);
    EXPECT_EQ(clock.heardFrame(reply.atNs + 1'000'000'000), 0u);
}

TEST(ServerClock, EachReplyForetellsTheNextWithinTwoFrames) {
    // Between replies the clock runs at the sample rate from the latest one;
    // the server's next reply finds it where it said (within 45 us).
    ServerClock clock(kRate);
    clock.handed(1'000'000);
    for (std::size_t i = 1; i < std::size(kStart); ++i) {
        clock.replied(replyOf(kStart[i - 1]));
        const TimingReply next = replyOf(kStart[i]);
        if (!replyOf(kStart[i - 1]).playing) continue;  // the idle sink's wait is not foretold
        EXPECT_NEAR(double(clock.heardFrame(next.atNs)), double(next.readFrame - next.sinkFrames),
                    2)
            << "start reply " << i;
    }
    for (std::size_t i = 1; i < std::size(kSteady); ++i) {
        const TimingReply last = replyOf(kSteady[i - 1]);
        clock.replied(last);
        const TimingReply next = replyOf(kSteady[i]);
        const auto server = static_cast<std::uint64_t>(next.readFrame - next.sinkFrames);
        if (next.atNs - last.atNs < 20'000'000) {
            EXPECT_NEAR(double(clock.heardFrame(next.atNs)), double(server), 2) << "reply " << i;
        } else {
            // After the stall the server's word stands, though it is behind the guess.
            EXPECT_EQ(clock.heardFrame(next.atNs), server + 275) << "reply " << i;
            clock.replied(next);
            EXPECT_EQ(clock.heardFrame(next.atNs), server) << "reply " << i;
        }
    }
}

TEST(ServerClock, AFrozenServerHoldsTheClockAtTheFramesHandedThenItsNextReplyMovesItOn) {
    ServerClock clock(kRate);
    const TimingReply before = replyOf(kBeforeFreeze);
    const TimingReply after = replyOf(kAfterFreeze);
    // Handed when the server stopped: the read index plus the 60 ms stream buffer.
    const std::uint64_t handed = static_cast<std::uint64_t>(before.readFrame) + 2646;
    clock.handed(static_cast<std::uint32_t>(handed));
    clock.replied(before);
    const std::uint64_t heard = static_cast<std::uint64_t>(before.readFrame - before.sinkFrames);
    EXPECT_EQ(clock.heardFrame(before.atNs + 20'000'000), heard + 882);
    // The server answers no more; the clock runs out at the frames handed and waits.
    EXPECT_EQ(clock.heardFrame(before.atNs + 1'000'000'000), handed);
    EXPECT_EQ(clock.heardFrame(after.atNs - 1), handed);
    clock.handed(5296 / kFrameBytes);
    clock.replied(after);
    EXPECT_EQ(clock.heardFrame(after.atNs),
              static_cast<std::uint64_t>(after.readFrame - after.sinkFrames));
}

TEST(ServerClock, AfterAnUnderflowTheClockStandsUntilTheServerPlaysAgain) {
    ServerClock clock(kRate);
    const TimingReply reply = replyOf(kSteady[0]);
    // All but 100 frames of what was handed had been read.
    const auto handed = static_cast<std::uint64_t>(reply.readFrame) + 100;
    clock.handed(static_cast<std::uint32_t>(handed));
    clock.replied(reply);
    // 20 ms on the server has played all it had and says it ran dry.
    const std::int64_t dryAt = reply.atNs + 20'000'000;
    EXPECT_EQ(clock.heardFrame(dryAt), handed);
    clock.stalled(dryAt);
    // Frames handed since are not heard until the server plays again.
    clock.handed(4410);
    EXPECT_EQ(clock.heardFrame(dryAt + 50'000'000), handed);
    clock.replied(reply);  // a reply from before the underflow, come late
    EXPECT_EQ(clock.heardFrame(dryAt + 50'000'000), handed);
    TimingReply again = reply;
    again.atNs = dryAt + 60'000'000;
    again.readFrame = static_cast<std::int64_t>(handed) + 2000;
    clock.replied(again);
    EXPECT_EQ(clock.heardFrame(again.atNs + 10'000'000),
              static_cast<std::uint64_t>(again.readFrame - again.sinkFrames) + 441);
}

TEST(ServerClock, OnceTheServerIsGoneTheClockRunsOnAtTheTunesPaceAndIgnoresReplies) {
    ServerClock clock(kRate);
    const TimingReply reply = replyOf(kSteady[0]);
    clock.handed(400'000);
    clock.replied(reply);
    const std::int64_t lostAt = reply.atNs + 10'000'000;
    const std::uint64_t heardAtLoss = clock.heardFrame(lostAt);
    EXPECT_FALSE(clock.isLost());
    clock.lost(lostAt);
    EXPECT_TRUE(clock.isLost());
    clock.replied(replyOf(kSteady[5]));  // a late reply is not believed
    struct Case {
        std::int64_t afterNs;
        std::uint64_t frames;
    };
    for (const Case& c :
         {Case{0, 0}, Case{1'000'000, 44}, Case{1'000'000'000, 44100}, Case{5'000'000'000, 220500}})
        EXPECT_EQ(clock.heardFrame(lostAt + c.afterNs), heardAtLoss + c.frames) << c.afterNs;
    // Still never past what was handed.
    EXPECT_EQ(clock.heardFrame(lostAt + 60'000'000'000), 400'000u);
}

TEST(ServerClock, ANewStreamAfterTheLossTakesOverFromItsOwnFirstFrameOn) {
    ServerClock clock(kRate);
    clock.handed(400'000);
    const TimingReply before = replyOf(kSteady[0]);
    clock.replied(before);
    const std::int64_t lostAt = before.atNs + 10'000'000;
    clock.lost(lostAt);
    // Two seconds unheard at the tune's pace, then a new stream whose frame 0
    // is output frame 300'000 takes over.
    const std::int64_t rejoinAt = lostAt + 2'000'000'000;
    const std::uint64_t heardAtRejoin = clock.heardFrame(rejoinAt);
    clock.rejoin(rejoinAt, 300'000);
    EXPECT_FALSE(clock.isLost());
    EXPECT_EQ(clock.heardFrame(rejoinAt + 10'000'000), heardAtRejoin + 441)
        << "until the new stream answers, the clock runs on";
    TimingReply early = before;  // from the old stream, come late
    clock.replied(early);
    EXPECT_EQ(clock.heardFrame(rejoinAt + 10'000'000), heardAtRejoin + 441);
    // The new stream's reply: 2000 frames read, 600 of them still in the sink.
    TimingReply fresh;
    fresh.atNs = rejoinAt + 20'000'000;
    fresh.readFrame = 2000;
    fresh.sinkFrames = 600;
    fresh.playing = true;
    clock.replied(fresh);
    EXPECT_EQ(clock.heardFrame(fresh.atNs + 10'000'000), 300'000u + 1400 + 441);
    // Lost again: it runs on from there.
    clock.lost(fresh.atNs + 10'000'000);
    EXPECT_EQ(clock.heardFrame(fresh.atNs + 1'010'000'000), 300'000u + 1400 + 441 + 44'100);
}

}  // namespace
