#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/api/bass_api.h"
#include "platform/player/playback_clock.h"
#include "platform/linux/sdl_sound.h"
#include "tests/sound_fixture.h"
#include "tests/tune_timing.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kPeriod = 512;
constexpr std::int64_t kMaxErrorFrames = kRate / 100;  // 10 ms

DWORD position(DWORD order, DWORD row) {
    return order | (row << 16);
}

// A device that plays without a break at its own rate from `startNs`, asks for
// each buffer when it holds two periods not yet heard, and whose requests reach
// the clock late by a random scheduling delay. The clock must tell the frame
// really heard, whenever it is asked, within 10 ms.
struct DeviceCase {
    const char* what;
    double jitterMs;
    double driftPpm;
    int lateEvery;  // every n-th request is 8 ms late; 0 for none
};

TEST(PlaybackClock, TellsTheHeardFrameWithinTenMilliseconds) {
    const DeviceCase cases[] = {
        {"steady", 0.0, 0, 0},
        {"jittery", 4.0, 0, 0},
        {"jittery, fast device", 4.0, 300, 0},
        {"jittery, slow device", 4.0, -300, 0},
        {"late now and then", 2.0, 0, 7},
    };
    for (const DeviceCase& c : cases) {
        PlaybackClock clock(kRate, 2 * kPeriod);
        std::mt19937 random(42);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double deviceRate = kRate * (1.0 + c.driftPpm * 1e-6);
        const std::int64_t startNs = 1'000'000'000;
        auto requestNs = [&](int k) {  // when buffer k is needed: two periods before it is heard
            return startNs + std::llround((k - 2) * double(kPeriod) / deviceRate * 1e9);
        };
        std::int64_t worst = 0;
        const int buffers = 60 * kRate / kPeriod;  // a minute
        for (int k = 0; k < buffers; ++k) {
            double lateMs = c.jitterMs * unit(random);
            if (c.lateEvery && k % c.lateEvery == 0) lateMs = 8.0;
            const std::int64_t deliveredNs = requestNs(k) + std::llround(lateMs * 1e6);
            clock.handed(deliveredNs, kPeriod);
            if (k < 8) continue;  // the first readings are still settling
            // Ask a few times before the next buffer is handed.
            const std::int64_t nextNs = requestNs(k + 1);
            for (int q = 0; q < 3; ++q) {
                const std::int64_t askNs =
                    deliveredNs + std::llround((nextNs - deliveredNs) * unit(random));
                const double truth = (askNs - startNs) * 1e-9 * deviceRate;
                const auto heard = static_cast<std::int64_t>(clock.heardFrame(askNs));
                ASSERT_LE(static_cast<std::uint64_t>(heard), clock.framesHanded());
                worst = std::max<std::int64_t>(worst, std::llabs(heard - std::llround(truth)));
            }
        }
        EXPECT_LT(worst, kMaxErrorFrames) << c.what;
        std::printf("[ clock    ] %-22s worst error %.2f ms\n", c.what, worst * 1000.0 / kRate);
    }
}

TEST(PlaybackClock, FollowsTheDeviceAgainAfterAStall) {
    PlaybackClock clock(kRate, 2 * kPeriod);
    const std::int64_t periodNs = std::int64_t{kPeriod} * 1'000'000'000 / kRate;
    std::int64_t t = 0;
    for (int k = 0; k < 100; ++k, t += periodNs) clock.handed(t, kPeriod);
    const std::uint64_t handedBefore = clock.framesHanded();
    // The device stops for half a second: nothing is heard beyond what it was given.
    EXPECT_EQ(clock.heardFrame(t + 500'000'000), handedBefore);
    t += 500'000'000;
    for (int k = 0; k < 4; ++k, t += periodNs) clock.handed(t, kPeriod);
    const std::uint64_t heardAtRequest = clock.framesHanded() - 2 * kPeriod;
    const auto heard = static_cast<std::int64_t>(clock.heardFrame(t));
    EXPECT_LT(std::llabs(heard - static_cast<std::int64_t>(heardAtRequest)), kMaxErrorFrames);
}

TEST(RowStartLog, FindsTheRowOfAFrame) {
    RowStartLog log;
    EXPECT_EQ(log.positionAt(0, 77), 77u);
    for (DWORD row = 0; row < 10; ++row)
        log.append({1000 + row * kTuneRowFrames, position(0, row)});
    EXPECT_EQ(log.positionAt(999, 77), 77u);  // before the first row
    EXPECT_EQ(log.positionAt(1000, 77), position(0, 0));
    EXPECT_EQ(log.positionAt(1000 + 4967, 77), position(0, 0));
    EXPECT_EQ(log.positionAt(1000 + kTuneRowFrames, 77), position(0, 1));
    EXPECT_EQ(log.positionAt(1'000'000, 77), position(0, 9));
    // Rows older than the log holds are no longer answered.
    for (DWORD row = 10; row < 10 + RowStartLog::kSlots; ++row)
        log.append({1000 + row * kTuneRowFrames, position(row / 64, row % 64)});
    EXPECT_EQ(log.positionAt(1000 + 5 * kTuneRowFrames, 77), 77u);
    log.clear();
    EXPECT_EQ(log.positionAt(1'000'000, 77), 77u);
}

// A reader never sees the frame of one row with the position of another.
// The writer keeps going until the reader has checked many times while it
// writes, however the two threads happen to be scheduled.
TEST(RowStartLog, ReaderNeverSeesAHalfWrittenRow) {
    constexpr std::uint64_t kMinChecks = 100'000;
    RowStartLog log;
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> written{0}, checks{0};
    std::thread writer([&] {
        for (std::uint64_t n = 0;
             n < 2'000'000 || checks.load(std::memory_order_relaxed) < kMinChecks; ++n) {
            log.append({n * 16, static_cast<DWORD>(n)});
            written.store(n + 1, std::memory_order_release);
        }
        done = true;
    });
    std::uint64_t bad = 0;
    while (!done) {
        const std::uint64_t n = written.load(std::memory_order_acquire);
        if (n == 0) continue;
        const std::uint64_t frame = (n - 1) * 16 + 7;
        const DWORD found = log.positionAt(frame, 0xFFFFFFFF);
        // The answer is a row that starts at or before the frame, and a recent one.
        if (found != 0xFFFFFFFF && (std::uint64_t{found} * 16 > frame || found + 200 < n - 1))
            ++bad;
        checks.fetch_add(1, std::memory_order_relaxed);
    }
    writer.join();
    EXPECT_GE(checks.load(), kMinChecks);
    EXPECT_EQ(bad, 0u);
}

class SdlPlayback : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        installSoundSystem(&sound);
    }
    void TearDown() override {
        BASS_Free();
        installSoundSystem(nullptr);
        unsetenv("SDL_AUDIODRIVER");
    }
    SdlSound sound;
};

TEST_F(SdlPlayback, InitFailsWhenNoDeviceCanBeOpened) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr));
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_MusicLoad(TRUE, "x", 0, 1, 5), 0u);
}

// On the dummy driver nothing is audible, so this shows the tune follows real
// time from the moment of play, not the 10 ms bound (shown against the
// simulated device above).
TEST_F(SdlPlayback, PlaysInRealTimeAndFadesOnTheAudioThread) {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const auto module = makeTestModule();
    EXPECT_EQ(BASS_MusicLoad(TRUE, module.data(), 0, 16, 5), 0u);  // a truncated module
    const HMUSIC music =
        BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 5);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(music), position(0, 0));
    BASS_Start();
    BASS_MusicPlay(music);
    const auto played = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const DWORD now = BASS_ChannelGetPosition(music);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - played).count();
    const double expectedRow = seconds * 44100 / kTuneRowFrames;
    EXPECT_EQ(now & 0xFFFF, 0u);
    // Moving, and never ahead of real time. A loaded machine starves the dummy
    // driver's thread, so how far behind it falls says nothing about the player.
    EXPECT_GE(now >> 16, 1u);
    EXPECT_LE(double(now >> 16), expectedRow + 1.0);

    EXPECT_EQ(BASS_IsSliding(), 0u);
    BASS_SlideVolume(0, 1, 0);  // a fifth of a second
    EXPECT_NE(BASS_IsSliding(), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (BASS_IsSliding() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(BASS_IsSliding(), 0u);
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelGetPosition(music), 0xFFFFFFFFu);
}

}  // namespace
