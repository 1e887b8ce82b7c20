/*
 * Plays scripted tune positions into the scene and cue timeline and checks which table entries it
 * steps to. A position is queued in a fake sound system and then read by one syncTimeline call,
 * which may step the scene index, step the cue index, or set and release the cue latch. That state
 * is kept in globals outside the fixture, so it is reset before a test runs, and a test can preset
 * the indexes to start in the middle of the show.
 */
#include "app/timeline.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "app/program.h"
#include "platform/fake/fake_sound.h"
#include "tests/tune_timing.h"

namespace {

using Position = std::pair<DWORD, DWORD>;  // order, row

class TimelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installSoundSystem(&sound);
        sceneIndex = 0;
        cueIndex = 0;
        cueLatched = 0;
        // Starts at 1 because a scene change clears it, which makes the change visible to a test.
        sceneInitialised = 1;
        beatFlag = 0;
        fadeRequested = 0;
    }

    // One syncTimeline call per position, as one frame each.
    void play(std::initializer_list<Position> positions) {
        for (const Position& p : positions) {
            sound.positions.push_back(FakeSound::position(p.first, p.second));
            syncTimeline(1);
        }
    }

    // Every row from (order, row) up to and including (lastOrder, lastRow), one frame each.
    void playRows(DWORD order, DWORD row, DWORD lastOrder, DWORD lastRow) {
        // The end is tested before stepping, so the last position is played too. It must not lie
        // before the start, or the loop would never meet it.
        for (;;) {
            play({{order, row}});
            if (order == lastOrder && row == lastRow) return;
            if (++row == kTuneRows) row = 0, ++order;
        }
    }

    FakeSound sound;
};

TEST(TimelineTables, HoldEighteenScenesAndEightyThreeCuesInPlayOrder) {
    EXPECT_EQ(kSceneCount, 18u);
    EXPECT_EQ(kCueCount, 83u);
    // Turns a position into one number: order 17, row 63 gives 17 * 64 + 63 = 1151. Ranks must
    // rise strictly because the timeline only looks at the entry right after the current one, so a
    // misplaced entry would hold up those behind it.
    auto rank = [](std::uint32_t order, std::uint32_t row) { return order * kTuneRows + row; };
    for (std::uint32_t i = 1; i < kSceneCount; ++i)
        EXPECT_LT(rank(SceneTable[i - 1].order, SceneTable[i - 1].row),
                  rank(SceneTable[i].order, SceneTable[i].row));
    for (std::uint32_t i = 1; i < kCueCount; ++i)
        EXPECT_LT(rank(CueTable[i - 1].order, CueTable[i - 1].row),
                  rank(CueTable[i].order, CueTable[i].row));
    EXPECT_EQ(rank(SceneTable[17].order, SceneTable[17].row), 1151u);
    EXPECT_EQ(SceneTable[17].handler, sceneEnd);
    EXPECT_EQ(SceneTable[9].handler, sceneBlank);
    EXPECT_EQ(CueTable[0].action, nullptr);
    EXPECT_EQ(CueTable[81].action, cueFadeOut);
    EXPECT_EQ(CueTable[82].order, 80u);
    int beats = 0;
    for (const CueEntry& cue : CueTable) beats += cue.action == cueBeat;
    EXPECT_EQ(beats, 80);
    EXPECT_EQ(CueTable[16].row, 60u);
    EXPECT_EQ(CueTable[72].order, 15u);
    EXPECT_EQ(CueTable[72].row, 51u);
}

TEST_F(TimelineTest, TheFirstScenePlaysWhateverThePositionAndNoCueFiresBeforeOrderThree) {
    playRows(0, 0, 2, 63);
    EXPECT_EQ(sceneIndex, 2u);
    EXPECT_EQ(cueIndex, 0u);
    EXPECT_EQ(beatFlag, 0u);
}

TEST_F(TimelineTest, OrderThreeRowZeroStartsTheTextSceneAndItsFirstBeatTogether) {
    sceneIndex = 2;
    play({{3, 0}});
    EXPECT_EQ(sceneIndex, 3u);
    EXPECT_EQ(sceneInitialised, 0);
    EXPECT_EQ(cueIndex, 1u);
    EXPECT_EQ(beatFlag, 1u);
    EXPECT_EQ(cueLatched, 1);
}

TEST_F(TimelineTest, AMissedScenePositionHoldsTheSceneUntilItIsPlayedAgain) {
    play({{0, 62}, {0, 63}, {1, 1}, {1, 2}});  // order 1 row 0 never seen
    EXPECT_EQ(sceneIndex, 0u);
    play({{1, 0}});
    EXPECT_EQ(sceneIndex, 1u);
    play({{3, 0}});  // only one step per call, and only to the very next entry
    EXPECT_EQ(sceneIndex, 1u);
}

TEST_F(TimelineTest, ACueIsReArmedOnlyByTheRowRightAfterItInTheSameOrder) {
    sceneIndex = 3;
    // (3, 0) fires and latches the first beat. The next cue is due at (3, 3), but it is passed
    // over while the latch is set.
    play({{3, 0}, {3, 2}, {3, 3}});  // row 1 skipped: still latched
    EXPECT_EQ(cueIndex, 1u);
    play({{3, 1}});  // the tune playing the re-arming row again releases it
    EXPECT_EQ(cueLatched, 0);
    play({{3, 3}});
    EXPECT_EQ(cueIndex, 2u);
}

TEST_F(TimelineTest, RowSixtyThreeAndTheNextOrdersRowZeroAreNotAdjacent) {
    cueIndex = 16;  // (3, 60)
    cueLatched = 1;
    play({{3, 63}, {4, 0}});
    EXPECT_EQ(cueIndex, 16u);  // (4, 0) waits: nothing re-armed (3, 60)
    play({{3, 61}, {4, 0}});
    EXPECT_EQ(cueIndex, 17u);
}

TEST_F(TimelineTest, TheWholeShowFiresEveryCueOnceAndEndsOnTheLastScene) {
    int beats = 0;
    for (DWORD order = 0; order < kTuneOrders; ++order)
        for (DWORD row = 0; row < kTuneRows; ++row) {
            play({{order, row}});
            if (beatFlag) ++beats, beatFlag = 0;
        }
    EXPECT_EQ(beats, 80);
    // Entries 1 to 81 have fired: 80 beats and the fade. Entry 82 sits at order 80, which the tune
    // does not reach.
    EXPECT_EQ(cueIndex, 81u);
    EXPECT_EQ(fadeRequested, 1);
    EXPECT_EQ(sceneIndex, kSceneCount - 1);
}

TEST_F(TimelineTest, PositionsThatMatchNothingChangeNothing) {
    play({{0xFFFF, 0xFFFF}, {80, 1}, {0, 0}});
    EXPECT_EQ(sceneIndex, 0u);
    EXPECT_EQ(cueIndex, 0u);
    EXPECT_EQ(cueLatched, 0);
}

TEST_F(TimelineTest, TheFadeCueRequestsTheFadeAndNoCueFollowsIt) {
    cueIndex = 80;  // (16, 51)
    sceneIndex = 15;
    play({{16, 52}, {17, 0}});
    EXPECT_EQ(cueIndex, 81u);
    EXPECT_EQ(fadeRequested, 1);
    // Stops one row short of (17, 63), where the last scene starts, so the scene index stays at
    // 16.
    playRows(17, 1, 17, 62);
    EXPECT_EQ(cueIndex, 81u);
    EXPECT_EQ(sceneIndex, 16u);
}

}  // namespace
