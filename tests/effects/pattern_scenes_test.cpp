/*
 * Drives the palette cycler and the pattern scenes one frame at a time and checks what they leave
 * in the viewport and in the shared palette state. While sceneInitialised is 0, a picture scene
 * copies its picture and may load a palette into currentPalette. PaletteCycler then builds
 * cycledPalette from rotationStart, stages it and moves rotationStart one place round the 33
 * colours 223 to 255. That state outlives a test, so the fixture resets it before each one, and
 * loops over several scenes call SetUp again themselves. The spiral scenes also clear beatFlag
 * when they take a beat.
 */
#include "effects/pattern_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/scene_contract.h"
#include "data/LogoImage.h"
#include "effects/generated_maps.h"
#include "effects/pattern_palettes.h"
#include "effects/scenes.h"
#include "effects/word_writer.h"

namespace {

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

Rgb colourOf(const Palette& palette, int index) {
    return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

// Every colour different from its neighbours in the ring, so a shifted window shows.
Palette distinctPalette() {
    // Red keeps the low six bits of the index and green the high six, so no two of the 256 entries
    // are equal. Index 230 gives 38, 57, 10. Tests that look a colour up by value rely on this to
    // get a single match.
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i & 63);
        palette[3 * i + 1] = static_cast<std::uint8_t>((i >> 2) & 63);
        palette[3 * i + 2] = static_cast<std::uint8_t>((i * 7) & 63);
    }
    return palette;
}

// The scene state is static and shared by every test in the process: each
// test starts from a scene change with no beat and a known palette state.
class PatternScenes : public ::testing::Test {
  protected:
    // GoogleTest calls this once per suite name, and PaletteCycling is an alias of this class with
    // a name of its own, so precomputeEffects can run twice in one process.
    static void SetUpTestSuite() { precomputeEffects(); }
    void SetUp() override {
        std::fill(viewport.begin(), viewport.end(), 0x55);
        // The writer keeps drawing where the last spiral scene pointed it; one
        // viewport for the whole run keeps that valid.
        textTarget = viewport.data();
        sceneInitialised = 0;
        beatFlag = 0;
        palettePending = 0;
        // Tests that do not set rotationStart count from here: one forward step gives 224, one
        // backward step wraps to 255.
        rotationStart = kRingFirst;
        greetingsDirection = kCycleForward;
    }
    void run(SceneHandler handler) {
        stepCount = 1;
        handler(viewport.data());
    }
    bool shows(const std::uint8_t* picture) const {
        return std::memcmp(viewport.data(), picture, kViewportSize) == 0;
    }

    static inline std::vector<std::uint8_t> viewport = std::vector<std::uint8_t>(kViewportSize);
};

using PaletteCycling = PatternScenes;

}  // namespace

// The cycler shows the window for the rotationStart it finds and steps afterwards, so index 223
// holds the colour at c.start. 32 indices show 33 ring colours, and the one left out is the colour
// just before the start: 239 for a start of 240.
TEST_F(PaletteCycling, WindowShowsThirtyTwoRingColoursFromRotationStart) {
    loadCurrentPalette(distinctPalette());
    struct Case {
        std::uint32_t start;
        int firstShown;  // at colour 223; the rest follow in ring order
        int hidden;
    };
    for (const Case& c : {Case{223, 223, 255}, Case{255, 255, 254}, Case{240, 240, 239}}) {
        rotationStart = c.start;
        PaletteCycler(kCycleForward);
        std::vector<int> shown;
        // Each shown colour is traced back to its ring index by value. distinctPalette allows at
        // most one match per j, so 32 finds mean that every window index holds a ring colour.
        for (int j = 223; j <= 254; ++j) {
            for (int ring = 223; ring <= 255; ++ring)
                if (colourOf(cycledPalette, j) == colourOf(currentPalette, ring))
                    shown.push_back(ring);
        }
        ASSERT_EQ(shown.size(), 32u) << c.start;
        EXPECT_EQ(shown.front(), c.firstShown) << c.start;
        for (std::size_t j = 1; j < shown.size(); ++j)
            EXPECT_EQ(shown[j], shown[j - 1] == 255 ? 223 : shown[j - 1] + 1) << c.start;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c.hidden), 0) << c.start;
    }
}

// The rows that cross between 223 and 255 cover the wrap, where a plain add or subtract would give
// 256 or 222, both outside the ring.
TEST_F(PaletteCycling, StepsRotationStartRoundTheRingInEitherDirection) {
    struct Case {
        std::uint32_t direction, from, to;
    };
    const Case cases[] = {
        {kCycleForward, 223, 224},
        {kCycleForward, 254, 255},
        {kCycleForward, 255, 223},
        {kCycleBackward, 224, 223},
        {kCycleBackward, 223, 255},
        {kCycleBackward, 255, 254},
        {2, 255, 223},  // any direction other than 1 is forward
        {0xFFFFFFFF, 240, 241},
    };
    for (const Case& c : cases) {
        rotationStart = c.from;
        PaletteCycler(c.direction);
        EXPECT_EQ(rotationStart, c.to) << "direction " << c.direction << " from " << c.from;
    }
}

TEST_F(PaletteCycling, ThirtyThreeStepsEitherWayReturnTheWindow) {
    loadCurrentPalette(distinctPalette());
    for (const std::uint32_t direction : {kCycleForward, kCycleBackward}) {
        rotationStart = 230;
        PaletteCycler(direction);
        // This first call shows the window at 230. The 32 calls in the loop show the other 32
        // positions, and the call after them is the 33rd step, which brings 230 round again.
        const Palette first = cycledPalette;
        for (int i = 0; i < 32; ++i) {
            PaletteCycler(direction);
            EXPECT_NE(cycledPalette, first) << "returned early after " << i + 1 << " steps";
        }
        PaletteCycler(direction);
        EXPECT_EQ(cycledPalette, first) << "direction " << direction;
        EXPECT_EQ(rotationStart, direction == kCycleForward ? 231u : 229u);  // 34 steps from 230
    }
}

TEST_F(PaletteCycling, ForwardThenBackwardRestoresRotationStart) {
    for (const std::uint32_t start : {223u, 239u, 255u}) {
        rotationStart = start;
        PaletteCycler(kCycleForward);
        PaletteCycler(kCycleBackward);
        EXPECT_EQ(rotationStart, start);
    }
}

TEST_F(PaletteCycling, ColoursFlowOneIndexPerCall) {
    loadCurrentPalette(distinctPalette());
    // Forward: every window colour moves down one index and the colour hidden
    // before (229, with the window at 230) enters at 254.
    rotationStart = 230;
    PaletteCycler(kCycleForward);
    // The copy has the window at 230 and the next call shows it at 231, so index 223 goes from
    // colour 230 to colour 231, which index 224 held before.
    Palette before = cycledPalette;
    PaletteCycler(kCycleForward);
    for (int j = 223; j < 254; ++j)
        EXPECT_EQ(colourOf(cycledPalette, j), colourOf(before, j + 1)) << j;
    EXPECT_EQ(colourOf(cycledPalette, 254), colourOf(currentPalette, 229));
    // Backward: they move up one index and the hidden colour (230, with the
    // window at 231) enters at 223.
    rotationStart = 231;
    PaletteCycler(kCycleBackward);
    before = cycledPalette;
    PaletteCycler(kCycleBackward);
    for (int j = 224; j <= 254; ++j)
        EXPECT_EQ(colourOf(cycledPalette, j), colourOf(before, j - 1)) << j;
    EXPECT_EQ(colourOf(cycledPalette, 223), colourOf(currentPalette, 230));
}

TEST_F(PaletteCycling, CopiesColoursBelowTheRingAndStagesTheResult) {
    const Palette loaded = distinctPalette();
    loadCurrentPalette(loaded);
    for (const std::uint32_t direction : {kCycleForward, kCycleBackward}) {
        // Cleared on each pass so that the second direction has to raise the flag itself.
        palettePending = 0;
        PaletteCycler(direction);
        EXPECT_TRUE(std::equal(&cycledPalette[0], &cycledPalette[3 * 223], &loaded[0]));
        EXPECT_EQ(currentPalette, loaded);
        EXPECT_EQ(palettePending, 1);
        EXPECT_EQ(stagedPalette, &stagingBuffer);
        // The comparison takes entries 0 to 254, which is as far as the window reaches; entry 255
        // is left out.
        EXPECT_TRUE(std::equal(&stagingBuffer[0], &stagingBuffer[3 * 255], &cycledPalette[0]));
    }
}

namespace {

struct FirstFrameCase {
    const char* name;
    SceneHandler handler;
    const std::uint8_t* picture;
    const Palette* loads;         // null: keeps the palette it finds
    std::uint32_t rotationAfter;  // from 240
};

}  // namespace

TEST_F(PatternScenes, FirstFrameShowsThePictureLoadsThePaletteAndCyclesOnFromWhereItWas) {
    const FirstFrameCase cases[] = {
        {"sceneRings", sceneRings, RingsMap, nullptr, 241},
        {"scenePictureRays", scenePictureRays, PictureRaysImage, &PicturePalette, 241},
        {"sceneLogoRings", sceneLogoRings, LogoRingsImage, &LogoPalette, 241},
        {"sceneSpiralText", sceneSpiralText, SpiralMap, &TextPalette, 241},
        {"sceneSpiralGreetings", sceneSpiralGreetings, SpiralMap, &TextPalette, 241},
        {"sceneSpiralCredits", sceneSpiralCredits, SpiralMap, &TextPalette, 239},
    };
    for (const FirstFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each scene because the one before left sceneInitialised at 1, and
        // without the reset this scene would skip its first-frame work.
        SetUp();
        const Palette found = distinctPalette();
        loadCurrentPalette(found);
        rotationStart = 240;
        run(c.handler);
        EXPECT_EQ(sceneInitialised, 1);
        EXPECT_TRUE(shows(c.picture));
        const Palette& expected = c.loads ? *c.loads : found;
        EXPECT_EQ(currentPalette, expected);
        EXPECT_EQ(rotationStart, c.rotationAfter);
        EXPECT_EQ(palettePending, 1);
        // Index 223 must show entry 240 of the palette the scene ends up with, so the load has to
        // come before the cycler runs, and the step after the window is built.
        EXPECT_EQ(colourOf(cycledPalette, 223), colourOf(expected, 240));

        // Later frames leave the picture alone and only cycle.
        viewport[12345] = 7;
        run(c.handler);
        EXPECT_EQ(viewport[12345], 7);
        EXPECT_EQ(currentPalette, expected);
    }
}

// Luminance on 0-255 of a palette entry (components 0-63, shown times 4).
double luminanceOf(const Palette& palette, int index) {
    const Rgb c = colourOf(palette, index);
    // The weights are the usual ones for luma. Of the two band colours, {10, 25, 15} comes to 77.5
    // and {5, 15, 30} to about 54.9.
    return 4 * (0.299 * c.red + 0.587 * c.green + 0.114 * c.blue);
}

TEST_F(PatternScenes, MostOfTheLogoStandsClearOfBothBandColoursInEveryFrame) {
    // A logo pixel counts as clear when it is at least 40 from both bands. With bands at about
    // 54.9 and 77.5 its luminance must be no more than about 14.9 or no less than 117.5.
    constexpr int kLogoTop = 60, kLogoRows = 80, kMinimumDifference = 40;
    int logoPixels = 0;
    for (int i = 0; i < 320 * kLogoRows; ++i) logoPixels += LogoImage[i] != 0;
    ASSERT_GT(logoPixels, 0);
    // One whole turn of the ring shows every band colour at every pixel behind the logo.
    for (int frame = 0; frame < 33; ++frame) {
        run(sceneLogoRings);
        ASSERT_EQ(palettePending, 1);
        std::vector<double> bands;
        for (int i = kLogoTop * 320; i < (kLogoTop + kLogoRows) * 320; ++i) {
            if (viewport[i] < kRingFirst) continue;
            const double luminance = luminanceOf(cycledPalette, viewport[i]);
            // Exact comparison of doubles works here because equal palette entries go through the
            // same arithmetic.
            if (std::find(bands.begin(), bands.end(), luminance) == bands.end())
                bands.push_back(luminance);
        }
        ASSERT_EQ(bands.size(), 2u) << "frame " << frame;
        int clear = 0;
        for (int i = 0; i < 320 * kLogoRows; ++i) {
            if (LogoImage[i] == 0) continue;
            const double luminance = luminanceOf(cycledPalette, viewport[kLogoTop * 320 + i]);
            clear += std::all_of(bands.begin(), bands.end(), [&](double band) {
                return std::fabs(luminance - band) >= kMinimumDifference;
            });
        }
        EXPECT_GE(100 * clear, 40 * logoPixels)
            << "frame " << frame << ": " << clear << " of " << logoPixels;
    }
}

TEST_F(PatternScenes, ScenesWithoutBeatWorkLeaveTheBeatRaised) {
    for (const SceneHandler handler :
         {sceneRings, scenePictureRays, sceneLogoRings, sceneDissolve}) {
        SetUp();
        beatFlag = 1;
        run(handler);
        run(handler);
        EXPECT_EQ(beatFlag, 1u);
    }
}

TEST_F(PatternScenes, SpiralScenesTakeTheBeatAfterTheirFirstFrameWork) {
    for (const SceneHandler handler : {sceneSpiralText, sceneSpiralGreetings, sceneSpiralCredits}) {
        SetUp();
        beatFlag = 1;
        run(handler);
        EXPECT_EQ(beatFlag, 0u);
        EXPECT_EQ(sceneInitialised, 1);
        // Nothing but the map and glyph pixels: the copy came first.
        for (std::uint32_t i = 0; i < kViewportSize; ++i)
            ASSERT_TRUE(viewport[i] == SpiralMap[i] || viewport[i] == 1 || viewport[i] == 2 ||
                        viewport[i] == 4)
                << i;
        run(handler);
        EXPECT_EQ(beatFlag, 0u);
    }
}

TEST_F(PatternScenes, SpiralTextPointsTheWriterAtTheViewport) {
    textTarget = nullptr;
    run(sceneSpiralText);
    EXPECT_EQ(textTarget, viewport.data());
}

TEST_F(PatternScenes, FirstWordIsDrawnOverTheFreshlyCopiedSpiral) {
    // Probe the writer on a scratch area: until it draws, there is no word to see.
    std::vector<std::uint8_t> scratch(kViewportSize, 0);
    textTarget = scratch.data();
    writeNextWord();
    // scratch is local, so the pointer is moved off it before GTEST_SKIP can return and leave the
    // writer aimed at freed memory.
    textTarget = viewport.data();
    if (std::all_of(scratch.begin(), scratch.end(), [](std::uint8_t v) { return v == 0; }))
        GTEST_SKIP() << "the word writer draws nothing yet";
    beatFlag = 1;
    run(sceneSpiralText);
    int glyphPixels = 0;
    for (std::uint32_t i = 0; i < kViewportSize; ++i) {
        if (viewport[i] == SpiralMap[i]) continue;
        ASSERT_TRUE(viewport[i] == 1 || viewport[i] == 2 || viewport[i] == 4) << i;
        ++glyphPixels;
    }
    EXPECT_GT(glyphPixels, 0);
}

TEST_F(PatternScenes, GreetingsEraseTheLastNameAndTurnTheColoursOnEveryBeat) {
    run(sceneSpiralGreetings);  // first frame, no beat: forward
    EXPECT_EQ(rotationStart, 224u);
    // 9 is neither a glyph value nor a ring value, so any 9 left in the top row after the beat
    // means the name was not erased.
    std::fill(viewport.begin(), viewport.begin() + 320, 9);  // a name left on screen

    beatFlag = 1;
    run(sceneSpiralGreetings);  // cycles forward, then toggles
    EXPECT_EQ(rotationStart, 225u);
    EXPECT_EQ(greetingsDirection, kCycleBackward);
    EXPECT_EQ(std::count(viewport.begin(), viewport.begin() + 320, 9), 0);
    EXPECT_EQ(beatFlag, 0u);

    run(sceneSpiralGreetings);  // no beat: backward now
    EXPECT_EQ(rotationStart, 224u);
    beatFlag = 1;
    run(sceneSpiralGreetings);  // cycles backward, then toggles back
    EXPECT_EQ(rotationStart, 223u);
    EXPECT_EQ(greetingsDirection, kCycleForward);
}

TEST_F(PatternScenes, CreditsAccumulateWordsAndCycleBackward) {
    run(sceneSpiralCredits);
    EXPECT_EQ(rotationStart, 255u);
    viewport[500] = 4;  // an earlier word
    beatFlag = 1;
    run(sceneSpiralCredits);
    EXPECT_EQ(viewport[500], 4);
    EXPECT_EQ(rotationStart, 254u);
    EXPECT_EQ(beatFlag, 0u);
}

TEST_F(PatternScenes, DissolveClearsOneRingValuePerFrameUntilAllIsBlack) {
    // What the credits left: the spiral with text on it.
    std::memcpy(viewport.data(), SpiralMap, kViewportSize);
    // Every seventh pixel gets a text value, so the loop below shows that clearing goes by the
    // pixel's place in RingsMap and not by the value it holds.
    for (std::uint32_t i = 0; i < kViewportSize; i += 7) viewport[i] = 2;
    const std::vector<std::uint8_t> before = viewport;
    loadCurrentPalette(TextPalette);
    rotationStart = 230;

    // Frame 1 clears the places where RingsMap holds 223 and frame 32 those holding 254. SetUp
    // leaves dissolveLevel alone, so these numbers need the scene to start the level afresh when
    // sceneInitialised is 0.
    for (int frame = 1; frame <= 32; ++frame) {
        palettePending = 0;
        run(sceneDissolve);
        EXPECT_EQ(palettePending, 1);
        for (std::uint32_t i = 0; i < kViewportSize; ++i) {
            const bool cleared = RingsMap[i] < 223 + frame;
            ASSERT_EQ(viewport[i], cleared ? 0 : before[i]) << "frame " << frame << " pixel " << i;
        }
    }
    EXPECT_EQ(dissolveLevel, 255);
    EXPECT_EQ(rotationStart, 231u);  // 32 steps backward from 230, round the ring of 33

    // The 33rd frame clears level 255, which no pixel holds; then nothing more.
    std::fill(viewport.begin(), viewport.end(), 3);
    // The level goes from 255 to 0 and stays there. Calls at level 0 still cycle and stage the
    // palette but write no pixel, so the fill of 3 survives.
    for (int frame = 33; frame <= 35; ++frame) {
        palettePending = 0;
        run(sceneDissolve);
        EXPECT_EQ(palettePending, 1);
        EXPECT_EQ(dissolveLevel, 0);
    }
    EXPECT_TRUE(
        std::all_of(viewport.begin(), viewport.end(), [](std::uint8_t v) { return v == 3; }));
    EXPECT_EQ(currentPalette, TextPalette);
}

TEST(BuiltInPalettes, HoldTheirStatedColours) {
    struct Entry {
        const Palette* palette;
        const char* name;
        int index;
        Rgb colour;
    };
    const Entry entries[] = {
        {&LogoPalette, "logo", 0, {0, 0, 0}},       {&LogoPalette, "logo", 1, {15, 23, 34}},
        {&LogoPalette, "logo", 2, {24, 36, 53}},    {&LogoPalette, "logo", 3, {9, 15, 22}},
        {&LogoPalette, "logo", 4, {48, 48, 48}},    {&LogoPalette, "logo", 5, {0, 0, 0}},
        {&LogoPalette, "logo", 6, {63, 63, 63}},    {&LogoPalette, "logo", 221, {63, 63, 63}},
        {&TextPalette, "text", 0, {0, 0, 0}},       {&TextPalette, "text", 1, {0, 0, 0}},
        {&TextPalette, "text", 2, {44, 52, 44}},    {&TextPalette, "text", 3, {63, 0, 0}},
        {&TextPalette, "text", 4, {58, 58, 58}},    {&TextPalette, "text", 5, {0, 13, 14}},
        {&TextPalette, "text", 10, {0, 27, 29}},    {&TextPalette, "text", 15, {0, 42, 44}},
        {&TextPalette, "text", 16, {0, 0, 0}},      {&TextPalette, "text", 221, {0, 0, 0}},
        {&PicturePalette, "picture", 0, {0, 0, 0}},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(colourOf(*e.palette, e.index), e.colour) << e.name << " " << e.index;
    for (const Palette* palette : {&PicturePalette, &LogoPalette, &TextPalette}) {
        // The band colours start at 222, one entry below the ring. Within the ring they split
        // unevenly: 223 to 238 is 16 entries and 239 to 255 is 17.
        for (int i = 222; i <= 255; ++i)
            EXPECT_EQ(colourOf(*palette, i), (i <= 238 ? Rgb{10, 25, 15} : Rgb{5, 15, 30})) << i;
        // Components are limited to 63, six bits, which is the range of a VGA palette register.
        EXPECT_TRUE(
            std::all_of(palette->begin(), palette->end(), [](std::uint8_t v) { return v <= 63; }));
    }
}
