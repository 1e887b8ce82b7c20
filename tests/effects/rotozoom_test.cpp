/*
 * Checks the rotating, zooming texture scene from its sine and zoom tables up to whole frames.
 * buildRotoTables turns rotoAngle and rotoZoom into one term per row and one per column,
 * renderRotoZoom combines them to pick texels from SaddleTexture for RotoBackBuffer, and
 * referenceFrame works the same frame out directly for comparison. sceneRotoZoom shows the buffer
 * before it renders, so the viewport runs one frame behind. The angle and zoom are globals, and
 * the tables must be rebuilt after either changes.
 */
#include "effects/rotozoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/scene_contract.h"
#include "effects/generated_maps.h"
#include "effects/scenes.h"

namespace {

class RotoZoomTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        generateCircleTexture();
        generateSaddleTexture();
    }
    void SetUp() override {
        rotoAngle = 0;
        rotoZoom = 0;
        stepCount = 1;
    }
    std::vector<std::uint8_t> viewport = std::vector<std::uint8_t>(kViewportSize, 0xAA);
};

std::uint8_t pixel(int x, int y) {
    return RotoBackBuffer[y * 320 + x];
}

void renderFrame(std::uint32_t angle, std::uint32_t zoom) {
    rotoAngle = angle;
    rotoZoom = zoom;
    buildRotoTables();
    renderRotoZoom();
}

// The texture column u and row v of a pixel, straight from the rotation about (cx, 200 - cy);
// the column is not wrapped by itself, so it carries into the row.
std::vector<std::uint8_t> referenceFrame(std::uint32_t angle, std::uint32_t zoom) {
    const std::int64_t s = RotoSineTable[angle], c = RotoCosineTable[angle], z = ZoomTable[zoom];
    // Divides by 2^24 and rounds down, not towards zero: at angle 0 and zoom 0, d = -103 with the
    // sine 807 gives -10.15 and so -11. The product needs 64 bits, as 160 * 32767 * 2048 is
    // already about 10.7 billion.
    const auto scale = [z](std::int64_t d, std::int64_t t) {
        return static_cast<std::int64_t>(std::floor(static_cast<double>(d * t * z) / 16777216.0));
    };
    // The centre swings with the sine. At angle 63 the shift gives 127, so cx is 287 and cy 227,
    // which puts the centre 27 lines above the top of the screen.
    const std::int64_t cx = 160 + (s >> 8), cy = 100 + (s >> 8);
    std::vector<std::uint8_t> frame(kViewportSize);
    for (int y = 0; y < 200; ++y) {
        const std::int64_t r = 200 - y;
        for (int x = 0; x < 320; x += 2) {
            const std::int64_t u = scale(x - cx, c) + scale(r - cy, s) + 128;
            const std::int64_t v = scale(x - cx, s) + scale(cy - r, c) + 128;
            const std::uint8_t texel = SaddleTexture[(256 * v + u) & 0xFFFF];
            frame[y * 320 + x] = texel;
            frame[y * 320 + x + 1] = texel;
        }
    }
    return frame;
}

}  // namespace

TEST(RotoTables, AngleTablesRepeatEvery255Entries) {
    EXPECT_EQ(RotoSineTable[0], 807);
    EXPECT_EQ(RotoSineTable[254], 0);
    EXPECT_EQ(RotoSineTable[255], RotoSineTable[0]);
    EXPECT_EQ(RotoCosineTable[0], 32757);
    EXPECT_EQ(RotoCosineTable[254], 32767);
    EXPECT_EQ(RotoCosineTable[255], RotoCosineTable[0]);
    EXPECT_EQ(RotoSineTable[63], 32767 - 1);  // 64/255 of a turn falls just short of a quarter
}

TEST(RotoTables, CosineTiesGoOppositeWays) {
    // Entry i stands for (i + 1)/255 of a turn, so 84 and 169 are one and two thirds, where the
    // exact value is -16383.5. The two round to different sides, while the mirrored entries 83 and
    // 170 agree.
    EXPECT_EQ(RotoCosineTable[84], -16384);
    EXPECT_EQ(RotoCosineTable[169], -16383);
    EXPECT_EQ(RotoCosineTable[83], RotoCosineTable[170]);  // the turn is symmetric elsewhere
}

TEST(RotoTables, ZoomFollowsTheAbsoluteCosine) {
    struct Entry {
        int index, value;
    };
    for (const Entry e : {Entry{0, 2048}, Entry{511, 0}, Entry{1023, 2048}, Entry{1535, 0},
                          Entry{2047, 2048}, Entry{255, 1448}, Entry{767, 1448}}) {
        EXPECT_EQ(ZoomTable[e.index], e.value) << "entry " << e.index;
    }
}

TEST_F(RotoZoomTest, TablesHoldTheTermsOfTheFirstFrame) {
    rotoAngle = 0;
    rotoZoom = 0;
    buildRotoTables();
    // Rows are indexed by 200 - y, so entry 200 serves the top line. Entry 0 is 256 * (411 + 128)
    // + (-11 + 128) = 138101. Pixel (0, 0) takes -66423 - 5004 = -71427, which wraps to 59645 in
    // 16 bits.
    EXPECT_EQ(RotoRowTable[0], 138101);
    EXPECT_EQ(RotoRowTable[200], -66423);
    EXPECT_EQ(RotoColumnTable[0], -5004);
}

TEST_F(RotoZoomTest, FramesHoldTheirKnownPixels) {
    struct Case {
        std::uint32_t angle, zoom;
        int x, y;
        std::uint8_t texel;
    };
    for (const Case c : {Case{0, 0, 0, 0, 150}, Case{0, 0, 1, 0, 150}, Case{0, 0, 160, 100, 2},
                         Case{0, 0, 318, 199, 46}, Case{64, 384, 0, 0, 111},
                         Case{64, 384, 160, 100, 46}, Case{64, 384, 318, 199, 214}}) {
        renderFrame(c.angle, c.zoom);
        EXPECT_EQ(pixel(c.x, c.y), c.texel)
            << "angle " << c.angle << " zoom " << c.zoom << " at " << c.x << "," << c.y;
    }
    EXPECT_EQ(SaddleTexture[59645], 150);
}

TEST_F(RotoZoomTest, ZeroZoomShowsTheTextureCentreEverywhere) {
    // Entry 511 of ZoomTable is 0, so every scaled term vanishes and only the centre offset 256 *
    // 128 + 128 = 32896 is left.
    renderFrame(100, 511);
    EXPECT_TRUE(
        std::all_of(RotoRowTable, RotoRowTable + 320, [](std::int32_t t) { return t == 32896; }));
    EXPECT_TRUE(
        std::all_of(RotoColumnTable, RotoColumnTable + 320, [](std::int32_t t) { return t == 0; }));
    EXPECT_TRUE(std::all_of(RotoBackBuffer, RotoBackBuffer + kViewportSize,
                            [](std::uint8_t p) { return p == 0; }));
}

TEST_F(RotoZoomTest, FrameIsTheRotationAboutTheSwingingCentre) {
    for (std::uint32_t angle : {0u, 1u, 63u, 84u, 127u, 169u, 200u, 254u, 255u})
        for (std::uint32_t zoom : {0u, 6u, 384u, 510u, 1000u, 2046u}) {
            renderFrame(angle, zoom);
            ASSERT_EQ(std::vector<std::uint8_t>(RotoBackBuffer, RotoBackBuffer + kViewportSize),
                      referenceFrame(angle, zoom))
                << "angle " << angle << " zoom " << zoom;
        }
}

TEST_F(RotoZoomTest, FirstCallShowsBlackAndLaterCallsThePreviousFrame) {
    std::memset(RotoBackBuffer, 0, kViewportSize);
    sceneInitialised = 0;
    sceneRotoZoom(viewport.data());
    EXPECT_TRUE(
        std::all_of(viewport.begin(), viewport.end(), [](std::uint8_t p) { return p == 0; }));
    EXPECT_EQ(sceneInitialised, 1);
    // The buffer holds the frame for angle 0 and zoom 0, so the scene renders first and steps the
    // angle and zoom afterwards.
    EXPECT_EQ(std::vector<std::uint8_t>(RotoBackBuffer, RotoBackBuffer + kViewportSize),
              referenceFrame(0, 0));

    const std::vector<std::uint8_t> rendered(RotoBackBuffer, RotoBackBuffer + kViewportSize);
    stepCount = 1;
    sceneRotoZoom(viewport.data());
    EXPECT_EQ(viewport, rendered);
}

TEST_F(RotoZoomTest, EachCallStepsAngleAndZoomOnce) {
    for (std::uint32_t n = 1; n <= 300; ++n) {
        stepCount = 1;
        sceneRotoZoom(viewport.data());
        ASSERT_EQ(stepCount, 0u);
        ASSERT_EQ(rotoAngle, n % 256);
        ASSERT_EQ(rotoZoom, 6 * n % 2048);
    }
}
