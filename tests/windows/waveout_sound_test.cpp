// The sound library on waveOut, against the real winmm (under Wine in CI: its
// PulseAudio driver on a null sink, a device without a sound card).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/program.h"
#include "platform/resources.h"
#include "platform/windows_sound.h"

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

// The heard frame is the device's play head: it never strays more than 10 ms
// from the count of played frames that the device gives, which only moves in
// steps of the driver's period, and it moves on in real time.
TEST_F(WaveOutPlayback, HeardFrameKeepsWithinTenMillisecondsOfTheDevice) {
    const HMUSIC music = BASS_MusicLoad(TRUE, tune, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    BASS_Start();
    BASS_MusicPlay(music);
    Sleep(500);
    double worst = 0;
    const double start = secondsNow();
    const std::uint64_t first = sound.heardFrame();
    std::uint64_t last = first;
    for (int i = 0; i < 150; ++i) {
        last = sound.heardFrame();
        const double error = static_cast<double>(last) - static_cast<double>(sound.deviceFrame());
        worst = std::max(worst, std::abs(error));
        Sleep(20);
    }
    const double seconds = secondsNow() - start;
    const double rate = static_cast<double>(last - first) / seconds;
    std::printf("heard %.0f frames a second; at most %.1f ms from the device's count\n", rate,
                worst * 1000 / kRate);
    EXPECT_LT(worst, kMaxErrorFrames);
    EXPECT_NEAR(rate, kRate, kRate * 0.02);
    // The first rows of the tune are playing: order 0.
    EXPECT_EQ(BASS_ChannelGetPosition(music) & 0xFFFF, 0u);
    EXPECT_GT(BASS_ChannelGetPosition(music) >> 16, 0u);
}

TEST_F(WaveOutPlayback, SlideRunsUntilItsLastFrameIsHeard) {
    const HMUSIC music = BASS_MusicLoad(TRUE, tune, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    BASS_Start();
    BASS_MusicPlay(music);
    EXPECT_EQ(BASS_IsSliding(), 0u);
    BASS_SlideVolume(0, 2, 0);  // two fifths of a second
    const double start = secondsNow();
    EXPECT_NE(BASS_IsSliding(), 0u);
    while (BASS_IsSliding() && secondsNow() - start < 5) Sleep(5);
    const double took = secondsNow() - start;
    EXPECT_GT(took, 0.4 - 0.01);
    EXPECT_LT(took, 0.4 + 0.2);  // plus the device's queue
}

}  // namespace
