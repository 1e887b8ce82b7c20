// The player with no sound device: the tune goes on unheard at its own pace
// from start(), as the show's clock.
#include "platform/player/silent_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fake/fake_sound.h"
#include "platform/player/device_or_silence.h"
#include "tests/sound_fixture.h"
#include "tests/tune_timing.h"

namespace {

TEST(SilentSound, TheTuneMovesAtItsPaceFromStartAndNeverAheadOfTheClock) {
    SilentSound sound;
    installSoundSystem(&sound);
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
    const auto module = makeTestModule();
    const HMUSIC music =
        BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 5);
    ASSERT_NE(music, 0u);
    BASS_MusicPlay(music);
    // Before start nothing moves, however long the black pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(BASS_ChannelGetPosition(music), 0u);
    EXPECT_EQ(sound.heardNow(), 0u);

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(BASS_Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::uint64_t heard = sound.heardNow();
    const DWORD position = BASS_ChannelGetPosition(music);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(double(heard), seconds * 44100);
    // The row the clock is in: never ahead; behind only by what a busy machine
    // kept the renderer from (it renders 46 ms ahead).
    const double expectedRow = seconds * 44100 / kTuneRowFrames;
    EXPECT_EQ(position & 0xFFFF, 0u);
    EXPECT_LE(double(position >> 16), expectedRow + 1.0);
    EXPECT_GE(double(position >> 16), expectedRow - 2.0);

    // A slide ends in step with the clock: a fifth of a second.
    BASS_SlideVolume(0, 1, 0);
    EXPECT_NE(BASS_IsSliding(), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (BASS_IsSliding() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(BASS_IsSliding(), 0u);
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelGetPosition(music), kBadPosition);
    installSoundSystem(nullptr);
}

// Device 0 is no device whatever driver stands behind: the driver is not asked.
TEST(SilentSound, DeviceZeroNeverReachesTheDriver) {
    FakeSound driver;
    DeviceOrSilence sound{driver};
    ASSERT_TRUE(sound.init(0, 44100, 0, nullptr));
    const auto module = makeTestModule();
    EXPECT_NE(sound.musicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 5), 0u);
    EXPECT_TRUE(driver.calls.empty());
    sound.free();
    driver.calls.clear();
    ASSERT_TRUE(sound.init(-1, 44100, 0, nullptr));
    sound.musicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 5);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"BASS_Init", "BASS_MusicLoad"}));
    EXPECT_EQ(driver.initDevices, (std::vector<int>{-1}));
}

}  // namespace
