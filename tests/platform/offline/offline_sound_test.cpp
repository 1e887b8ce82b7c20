/*
 * Plays a test module through the BASS calls on a sound system that advances only when render is
 * called, so time is a count of frames and the checks can be exact to one frame. The usual path is
 * init, load, start and play, then blocks of render with the position or slide state read between
 * them. Position refers to the first frame of the block rendered last, which is why several tests
 * render up to a boundary and then one more block. The last test covers the lookup of built-in
 * resources by address.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/api/bass_api.h"
#include "platform/offline/offline_sound.h"
#include "platform/api/resources.h"
#include "tests/sound_fixture.h"
#include "tests/tune_timing.h"

namespace {

constexpr std::size_t kFramesPerRefresh = 735;  // 44100 Hz at 60 Hz
constexpr std::uint64_t kRowFrames = kTuneRowFrames;

// Packs a position the way BASS reports it, order in the low 16 bits and row in the high 16: order
// 1, row 63 is 63 * 65536 + 1 = 4128769.
DWORD position(DWORD order, DWORD row) {
    return order | (row << 16);
}

class OfflinePlayback : public testing::Test {
  protected:
    void SetUp() override { installSoundSystem(&sound); }
    // Frees while the sound system is still installed, so that the call reaches it. Tests that
    // have already freed are fine, as a second free succeeds.
    void TearDown() override {
        BASS_Free();
        installSoundSystem(nullptr);
    }
    // Starts the tune the way the show does, after `before` frames of silence.
    HMUSIC startTune(std::size_t before = 0) {
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks can't be used in a function
        // that returns a value.
        EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
        const HMUSIC music =
            BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()),
                           BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
        EXPECT_NE(music, 0u);
        // Frames rendered before play count in framesRendered but don't move the tune, so its row
        // 0 starts at frame `before`.
        sound.render(before, nullptr);
        BASS_Start();
        BASS_MusicPlay(music);
        return music;
    }

    OfflineSound sound;
    std::vector<std::uint8_t> module = makeTestModule();
};

// Each refresh hands out its block of sound; the position read after it is the
// row heard at that refresh, the block's first frame, not the row to come.
TEST_F(OfflinePlayback, PositionIsTheRowHeardAtTheStartOfTheLastRefreshBlock) {
    const std::uint64_t silence = 71 * kFramesPerRefresh;  // the black pause
    const HMUSIC music = startTune(silence);
    EXPECT_EQ(BASS_ChannelGetPosition(music), position(0, 0)) << "before the first block";
    std::vector<float> out;
    for (int refresh = 0; refresh < 60 * 20; ++refresh) {
        // Read before rendering, so this is the number of the first frame in the coming block.
        const std::uint64_t heard = sound.framesRendered();
        sound.render(kFramesPerRefresh, &out);
        // The tune has two orders of 64 rows and loops, hence the remainder by 128. Twenty seconds
        // are enough to pass the loop: the fade test below fits 63 rows into 8 s, so 128 rows take
        // under 17 s.
        const std::uint64_t row = (heard - silence) / kRowFrames % 128;
        ASSERT_EQ(BASS_ChannelGetPosition(music), position(row / 64, row % 64)) << refresh;
    }
    // Render appends to the vector, two floats a frame. The silence went to a null output and so
    // is counted below but not here.
    EXPECT_EQ(out.size(), 2 * 60 * 20 * kFramesPerRefresh);
    EXPECT_EQ(sound.framesRendered(), silence + 60 * 20 * kFramesPerRefresh);
}

TEST_F(OfflinePlayback, SilentBeforePlay) {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    std::vector<float> out;
    sound.render(1000, &out);
    EXPECT_EQ(out, std::vector<float>(2000, 0.0f));
}

// The show's fade: the last scene, 63 rows after the fade cue, comes while the
// slide still runs; the slide then finishes 8 s after it started.
TEST_F(OfflinePlayback, ShowFadeOutlastsTheLastSceneThenEndsInSilence) {
    const HMUSIC music = startTune();
    sound.render(64 * kRowFrames, nullptr);
    // The block before this one began at row 0, so its position would still be row 0. One more
    // block makes order 1, row 0 the reported row.
    sound.render(kFramesPerRefresh, nullptr);
    ASSERT_EQ(BASS_ChannelGetPosition(music), position(1, 0));  // the fade cue
    EXPECT_EQ(BASS_IsSliding(), 0u);
    BASS_SlideVolume(0, 40, 1);
    EXPECT_NE(BASS_IsSliding(), 0u);
    // The block after the cue already used 735 frames of row 0. Taking them off makes the next
    // block begin exactly 63 rows after the cue.
    sound.render(63 * kRowFrames - kFramesPerRefresh, nullptr);
    sound.render(kFramesPerRefresh, nullptr);
    ASSERT_EQ(BASS_ChannelGetPosition(music), position(1, 63));  // the last scene
    EXPECT_NE(BASS_IsSliding(), 0u);
    // The slide has run for 63 rows since it was asked for. This leaves exactly one of its 352800
    // frames, so the two checks around the next render pin its end to the frame.
    sound.render(8 * 44100 - 63 * kRowFrames - 1, nullptr);
    EXPECT_NE(BASS_IsSliding(), 0u);
    sound.render(1, nullptr);
    EXPECT_EQ(BASS_IsSliding(), 0u);
    std::vector<float> out;
    sound.render(kRowFrames, &out);
    EXPECT_EQ(out, std::vector<float>(2 * kRowFrames, 0.0f));
    EXPECT_NE(BASS_ChannelGetPosition(music), position(1, 63));  // playback went on
}

TEST_F(OfflinePlayback, FailuresAndFreeingAreHarmless) {
    EXPECT_TRUE(BASS_Free());  // before init
    EXPECT_EQ(BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 5), 0u)
        << "no device yet";
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const char text[] = "not a module at all";
    EXPECT_EQ(BASS_MusicLoad(TRUE, text, 0, sizeof(text), 5), 0u);
    EXPECT_EQ(BASS_MusicLoad(TRUE, module.data(), 0, 0, 5), 0u) << "not a built-in resource";
    const HMUSIC music =
        BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 5);
    ASSERT_NE(music, 0u);
    // A handle that was never given out is refused, and the real one still plays afterwards.
    EXPECT_FALSE(BASS_MusicPlay(music + 1));
    BASS_MusicPlay(music);
    sound.render(10000, nullptr);
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelGetPosition(music), 0xFFFFFFFFu);
    std::vector<float> out;
    // With the device freed, render still hands out the full number of frames, all zero.
    sound.render(100, &out);
    EXPECT_EQ(out, std::vector<float>(200, 0.0f));
}

TEST(BuiltInResourceSize, IsTheSizeOfTheResourceStartingAtThePointer) {
    // Guards the call to front below and keeps the loop from passing over an empty list.
    ASSERT_FALSE(builtInResources().empty());
    for (const BuiltInResource& resource : builtInResources())
        EXPECT_EQ(builtInResourceSize(resource.data), resource.size) << resource.name;
    const BuiltInResource& first = builtInResources().front();
    // Only the exact start address matches; a pointer one byte into a resource gives 0, as null
    // does.
    EXPECT_EQ(builtInResourceSize(first.data + 1), 0u);
    EXPECT_EQ(builtInResourceSize(nullptr), 0u);
}

}  // namespace
