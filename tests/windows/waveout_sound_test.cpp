// The sound library on waveOut, against the real winmm (under Wine in CI: its
// PulseAudio driver on a null sink, a device without a sound card).
#include "platform/windows/waveout_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/program.h"
#include "platform/api/resources.h"

namespace {

constexpr double kRate = 44100;
constexpr double kMaxErrorFrames = kRate / 100;  // 10 ms

double secondsNow() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

class WaveOutPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        installSoundSystem(&sound);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, GetForegroundWindow()));
        ASSERT_TRUE(lockFileResource("tune.s3m", &tune));
    }
    void TearDown() override { BASS_Free(); }

    WaveOutSound sound;
    const void* tune = nullptr;
};

TEST_F(WaveOutPlayback, LoadsTheBuiltInTuneWithTheSizeOfItsResource) {
    EXPECT_GT(builtInResourceSize(tune), 10000u);
    EXPECT_EQ(builtInResourceSize(static_cast<const char*>(tune) + 1), 0u);
    EXPECT_NE(BASS_MusicLoad(TRUE, tune, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP), 0u);
    const char notAModule[64] = "certainly not a module";
    EXPECT_EQ(BASS_MusicLoad(TRUE, notAModule, 0, sizeof(notAModule), 0), 0u);
}

// The heard frame is the sound being played now, to within 10 ms, and moves on
// with it. The device counts played frames only in steps (under Wine's
// PulseAudio driver, of 512 frames): at any moment the sound being played lies
// between its count and the count plus one step. The heard frame is judged
// against that span at every one of many closely spaced queries.
TEST_F(WaveOutPlayback, HeardFrameIsWithinTenMillisecondsOfTheSoundBeingPlayed) {
    const HMUSIC music = BASS_MusicLoad(TRUE, tune, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    BASS_Start();
    BASS_MusicPlay(music);
    Sleep(500);

    struct Query {
        std::uint64_t heard, count;
    };
    std::vector<Query> queries;
    std::vector<std::uint64_t> steps;
    const double start = secondsNow();
    while (secondsNow() - start < 3) {
        const std::uint64_t heard = sound.heardFrame();
        const std::uint64_t count = sound.deviceFrame();
        if (!queries.empty() && count != queries.back().count)
            steps.push_back(count - queries.back().count);
        queries.push_back({heard, count});
        Sleep(1);
    }
    const double seconds = secondsNow() - start;
    ASSERT_GE(steps.size(), 50u);
    std::sort(steps.begin(), steps.end());
    const double step = static_cast<double>(steps[steps.size() / 2]);

    std::vector<double> errors, leads;
    for (const Query& query : queries) {
        const double heard = static_cast<double>(query.heard);
        const double low = static_cast<double>(query.count), high = low + step;
        errors.push_back(heard < low ? low - heard : heard > high ? heard - high : 0);
        leads.push_back(heard - low);
    }
    std::sort(errors.begin(), errors.end());
    std::sort(leads.begin(), leads.end());
    const auto ms = [](double frames) { return frames * 1000 / kRate; };
    const double heardRate =
        static_cast<double>(queries.back().heard - queries.front().heard) / seconds;
    const double deviceRate =
        static_cast<double>(queries.back().count - queries.front().count) / seconds;
    std::printf(
        "device count in steps of %.0f frames; heard frame ahead of the count by %.2f ms "
        "median (%.2f to %.2f); outside the step %.2f ms median, %.2f ms worst, over %zu "
        "queries; %.0f frames a second heard, %.0f counted\n",
        step, ms(leads[leads.size() / 2]), ms(leads.front()), ms(leads.back()),
        ms(errors[errors.size() / 2]), ms(errors.back()), errors.size(), heardRate, deviceRate);
    EXPECT_LT(errors.back(), kMaxErrorFrames);
    EXPECT_NEAR(heardRate, deviceRate, kRate * 0.01);
    // The first rows of the tune are playing: order 0.
    EXPECT_EQ(BASS_ChannelGetPosition(music) & 0xFFFF, 0u);
    EXPECT_GT(BASS_ChannelGetPosition(music) >> 16, 0u);
}

// Counted in frames heard, so a machine too busy to keep the device fed
// makes the slide take longer in time but not in sound.
TEST_F(WaveOutPlayback, SlideRunsUntilItsLastFrameIsHeard) {
    const HMUSIC music = BASS_MusicLoad(TRUE, tune, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    BASS_Start();
    BASS_MusicPlay(music);
    EXPECT_EQ(BASS_IsSliding(), 0u);
    const std::uint64_t heardAtRequest = sound.heardFrame();
    BASS_SlideVolume(0, 2, 0);  // two fifths of a second
    const double start = secondsNow();
    EXPECT_NE(BASS_IsSliding(), 0u);
    while (BASS_IsSliding() && secondsNow() - start < 30) Sleep(5);
    EXPECT_EQ(BASS_IsSliding(), 0u);
    const auto heard = static_cast<double>(sound.heardFrame() - heardAtRequest);
    // The slide starts behind the frames already queued for the device, and
    // its end is seen within a step of the device's count and a poll.
    const double queued = WaveOutSound::kBufferFrames * (WaveOutSound::kBufferCount + 1);
    std::printf("slide ended %.0f ms of sound after the request (%.0f ms of time)\n",
                heard * 1000 / kRate, (secondsNow() - start) * 1000);
    EXPECT_GE(heard, 0.4 * kRate);
    EXPECT_LE(heard, 0.4 * kRate + queued + 0.025 * kRate);
}

}  // namespace
