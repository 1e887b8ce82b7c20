// The sound library on WASAPI, against the real audio engine (under Wine in
// CI: its PulseAudio driver on a null sink), and the choice between it and
// waveOut.
#include "platform/windows/wasapi_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/program.h"
#include "platform/api/resources.h"
#include "platform/windows/windows_sound.h"

namespace {

constexpr double kRate = 44100;

double secondsNow() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

class WasapiPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        installSoundSystem(&sound);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, GetForegroundWindow())) << sound.failure();
        ASSERT_TRUE(lockFileResource("tune.s3m", &tune));
    }
    void TearDown() override { BASS_Free(); }

    WasapiSound sound;
    const void* tune = nullptr;
};

// The engine tells the frame playing in steps of its period (10 ms by
// default); the heard frame lies between that and one period beyond, moves
// on with it, and the tune's first rows are what plays.
TEST_F(WasapiPlayback, HeardFrameFollowsTheEnginesPositionWithinTwoPeriods) {
    const HMUSIC music = BASS_MusicLoad(TRUE, tune, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    BASS_Start();
    BASS_MusicPlay(music);
    Sleep(300);
    struct Query {
        std::uint64_t heard, engine;
    };
    std::vector<Query> queries;
    const double start = secondsNow();
    while (secondsNow() - start < 2) {
        const std::uint64_t heard = sound.heardFrame();
        queries.push_back({heard, sound.deviceFrame()});
        Sleep(1);
    }
    const double seconds = secondsNow() - start;
    ASSERT_GE(queries.size(), 100u);
    std::vector<double> leads;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        leads.push_back(static_cast<double>(q.heard) - static_cast<double>(q.engine));
        if (i > 0) {
            EXPECT_GE(q.heard, queries[i - 1].heard) << "query " << i;
        }
    }
    std::sort(leads.begin(), leads.end());
    const double heardRate =
        static_cast<double>(queries.back().heard - queries.front().heard) / seconds;
    const double engineRate =
        static_cast<double>(queries.back().engine - queries.front().engine) / seconds;
    std::printf(
        "heard frame ahead of the engine's position by %.2f ms median (%.2f to %.2f) over "
        "%zu queries; %.0f frames a second heard, %.0f by the engine; %s\n",
        leads[leads.size() / 2] * 1000 / kRate, leads.front() * 1000 / kRate,
        leads.back() * 1000 / kRate, leads.size(), heardRate, engineRate,
        sound.description().c_str());
    EXPECT_GE(leads.front(), 0);
    EXPECT_LE(leads.back(), static_cast<double>(sound.periodFrames()))
        << "more than a period beyond the engine";
    // A busy machine may slow the sink itself (seen: 35000 frames a second at a load of 10):
    // the heard frame keeps to the engine, whatever its pace.
    EXPECT_NEAR(heardRate, engineRate, kRate * 0.01);
    EXPECT_EQ(BASS_ChannelGetPosition(music) & 0xFFFF, 0u);
    EXPECT_GT(BASS_ChannelGetPosition(music) >> 16, 0u);
}

TEST_F(WasapiPlayback, SlideRunsUntilItsLastFrameIsHeard) {
    const HMUSIC music = BASS_MusicLoad(TRUE, tune, 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    BASS_Start();
    BASS_MusicPlay(music);
    const std::uint64_t heardAtRequest = sound.heardFrame();
    BASS_SlideVolume(0, 2, 0);  // two fifths of a second
    const double start = secondsNow();
    EXPECT_NE(BASS_IsSliding(), 0u);
    while (BASS_IsSliding() && secondsNow() - start < 30) Sleep(5);
    EXPECT_EQ(BASS_IsSliding(), 0u);
    const auto heard = static_cast<double>(sound.heardFrame() - heardAtRequest);
    // Behind the buffer already written, seen within a period and a poll.
    EXPECT_GE(heard, 0.4 * kRate);
    EXPECT_LE(heard, 0.4 * kRate + 0.1 * kRate + 0.025 * kRate);
}

// WASAPI first; DEMO_SOUND_WAVEOUT=1 takes waveOut, and the line says why.
TEST(WindowsSoundChoice, WasapiUnlessWaveOutIsAskedFor) {
    const struct {
        const char* value;
        const char* line;
    } cases[] = {
        {"", "Sound: WASAPI shared mode on the default output device, 44100 Hz 16-bit stereo"},
        {"0", "Sound: WASAPI shared mode"},
        {"1",
         "Sound: waveOut on the default output device, 44100 Hz 16-bit stereo, timed by its "
         "count of played samples (DEMO_SOUND_WAVEOUT is set)"},
    };
    for (const auto& c : cases) {
        _putenv_s("DEMO_SOUND_WAVEOUT", c.value);
        WindowsSound sound;
        ASSERT_TRUE(sound.init(-1, 44100, 0, nullptr)) << sound.line();
        EXPECT_EQ(sound.line().rfind(c.line, 0), 0u) << sound.line();
        const bool waveOut = *c.value == '1';
        ASSERT_NE(sound.player(), nullptr);
        EXPECT_EQ(dynamic_cast<WaveOutSound*>(sound.player()) != nullptr, waveOut) << c.value;
        sound.free();
    }
    _putenv_s("DEMO_SOUND_WAVEOUT", "");
}

}  // namespace
