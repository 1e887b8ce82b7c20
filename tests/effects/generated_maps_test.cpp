/*
 * Checks the precomputed tables, maps, textures and composed images against known pixels and
 * against the formulas that link them. precomputeEffects fills global buffers, so tests that read
 * them use the GeneratedMaps fixture, which runs it first. Others call the generators on their own
 * buffers or read tables and picture data directly. The band values 223 to 254 connect the parts:
 * the full-size maps stay inside them, and the logo and picture stay outside.
 */
#include "effects/generated_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/LogoImage.h"
#include "data/PictureImage.h"
#include "effects/pattern_palettes.h"
#include "effects/scenes.h"

namespace {

// Everything is computed once per process; the generators keep no state, so
// later calls give the same buffers.
class GeneratedMaps : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { precomputeEffects(); }
};

// Maps are stored row by row without padding, so width must be that of the map: 320 for full size,
// 160 for the tunnel. Coordinates are not checked.
std::uint8_t at(const std::uint8_t* map, int width, int x, int y) {
    return map[y * width + x];
}

}  // namespace

// Entry i belongs to angle step i + 1 of 1024, so entry 0 is already one step on: 32767 * sin(2π /
// 1024) is about 201.06, stored as 201. The quarter turn is at index 255 and the full turn at
// 1023.
TEST(TrigTables, HoldTheValueOfTheNextAngleStep) {
    EXPECT_EQ(SineTable[0], 201);
    EXPECT_EQ(CosineTable[0], 32766);
    EXPECT_EQ(SineTable[255], 32767);
    EXPECT_EQ(SineTable[767], -32767);
    EXPECT_EQ(SineTable[1023], 0);
    EXPECT_EQ(CosineTable[511], -32767);
    EXPECT_EQ(CosineTable[1023], 32767);
    for (int i = 0; i < 1024; ++i) {
        const double angle = 2.0 * M_PI * (i + 1) / 1024;
        ASSERT_EQ(SineTable[i], std::lround(32767 * std::sin(angle))) << i;
        ASSERT_EQ(CosineTable[i], std::lround(32767 * std::cos(angle))) << i;
    }
}

TEST_F(GeneratedMaps, PolarMapsHoldTheirValuesAtKnownPixels) {
    struct Case {
        const char* maps;
        int x, y;
        int rings, rays, spiral;
    };
    // The spiral column follows from the other two. At (160, 100) the offsets 22 and 31 add up to
    // 53, which wraps at 32 to 21 and gives 244. The tunnel maps add directly: 42 + 31 = 73.
    const Case cases[] = {
        {"full", 0, 0, 224, 231, 232},     {"full", 319, 199, 224, 231, 232},
        {"full", 160, 100, 245, 254, 244}, {"full", 160, 50, 223, 253, 253},
        {"tunnel", 0, 0, 1, 200, 201},     {"tunnel", 80, 50, 42, 31, 73},
        {"tunnel", 159, 99, 1, 72, 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maps << " (" << c.x << ", " << c.y << ")");
        const bool full = std::strcmp(c.maps, "full") == 0;
        const int width = full ? 320 : 160;
        EXPECT_EQ(at(full ? RingsMap : TunnelRingsMap, width, c.x, c.y), c.rings);
        EXPECT_EQ(at(full ? RaysMap : TunnelRaysMap, width, c.x, c.y), c.rays);
        EXPECT_EQ(at(full ? SpiralMap : TunnelSpiralMap, width, c.x, c.y), c.spiral);
    }
}

TEST(PolarWalk, WritesEveryPixelOfEveryMap) {
    // The maps come out the same whatever they held before: no pixel is left unwritten.
    std::vector<std::uint8_t> maps[2][6];
    for (int run = 0; run < 2; ++run) {
        // Two different fillings are needed: a skipped pixel would keep 0 in one run and 255 in
        // the other, and the comparison would show it.
        const std::uint8_t poison = run == 0 ? 0 : 255;
        for (int m = 0; m < 3; ++m) maps[run][m].assign(64000, poison);
        for (int m = 3; m < 6; ++m) maps[run][m].assign(16000, poison);
        generatePolarMaps(320, 200, maps[run][0].data(), maps[run][1].data(), maps[run][2].data());
        generateTunnelMaps(maps[run][3].data(), maps[run][4].data(), maps[run][5].data());
    }
    for (int m = 0; m < 6; ++m) EXPECT_EQ(maps[0][m], maps[1][m]) << "map " << m;
}

TEST_F(GeneratedMaps, FullSizeMapsHoldOnlyBandValuesAndAreTheSameOnEveryRun) {
    std::vector<std::uint8_t> rings(64000), rays(64000), spiral(64000);
    generatePolarMaps(320, 200, rings.data(), rays.data(), spiral.data());
    EXPECT_EQ(0, std::memcmp(rings.data(), RingsMap, 64000));
    EXPECT_EQ(0, std::memcmp(rays.data(), RaysMap, 64000));
    EXPECT_EQ(0, std::memcmp(spiral.data(), SpiralMap, 64000));
    for (const std::uint8_t* map : {RingsMap, RaysMap, SpiralMap}) {
        const auto [low, high] = std::minmax_element(map, map + 64000);
        EXPECT_GE(*low, 223);
        EXPECT_LE(*high, 254);
    }
}

TEST_F(GeneratedMaps, SpiralValueIsTheRingValuePlusTheRayValue) {
    for (int i = 0; i < 64000; ++i) {
        const int k = RingsMap[i] - 223, angle = RaysMap[i] - 223;
        // Both offsets start at 223, and the sum wraps inside the 32 bands. The tunnel sum below
        // wraps at 256 instead, through the cast to a byte.
        ASSERT_EQ(SpiralMap[i], 223 + (k + angle) % 32) << i;
    }
    for (int i = 0; i < 16000; ++i)
        ASSERT_EQ(TunnelSpiralMap[i],
                  static_cast<std::uint8_t>(TunnelRingsMap[i] + TunnelRaysMap[i]))
            << i;
}

TEST_F(GeneratedMaps, SquareTexturesHoldTheirTexels) {
    // Entry i is (i - 128) squared, so index 255 gives 127 * 127 = 16129.
    EXPECT_EQ(SquaresTable[0], 16384);
    EXPECT_EQ(SquaresTable[128], 0);
    EXPECT_EQ(SquaresTable[255], 16129);
    struct Texel {
        const std::uint8_t* texture;
        int row, column, value;
    };
    // Circle texels are the sum of both squares over 32, kept to a byte: row 0, column 255 gives
    // 32513 / 32 = 1016, which wraps to 248. Saddle texels subtract the row square from the column
    // square: row 50, column 60 gives -1460 / 32 = -45.6, rounded down to -46 and stored as 210.
    const Texel cases[] = {
        {CircleTexture, 128, 138, 3},   {CircleTexture, 0, 255, 248},
        {CircleTexture, 255, 255, 240}, {CircleTexture, 0, 0, 0},  // 1024 wraps to 0
        {SaddleTexture, 100, 128, 231},                            // -24.5 rounds down to -25
        {SaddleTexture, 128, 100, 24},  {SaddleTexture, 50, 60, 210},
    };
    for (const Texel& t : cases)
        EXPECT_EQ(t.texture[t.row * 256 + t.column], t.value)
            << (t.texture == CircleTexture ? "circle" : "saddle") << " row " << t.row << " column "
            << t.column;
}

TEST_F(GeneratedMaps, LogoLiesOverTheRingsAndThePictureOverTheRays) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int i = y * 320 + x;
            const bool inLogo = y >= 60 && y < 140;
            // Pixel value 0 is transparent and lets the map show through. The logo fills rows 60
            // to 139 at full width, the picture columns 32 to 287 at full height.
            const std::uint8_t logo = inLogo ? LogoImage[(y - 60) * 320 + x] : 0;
            ASSERT_EQ(LogoRingsImage[i], logo ? logo : RingsMap[i]) << x << "," << y;
            const bool inPicture = x >= 32 && x < 288;
            const std::uint8_t picture = inPicture ? PictureImage[y * 256 + x - 32] : 0;
            ASSERT_EQ(PictureRaysImage[i], picture ? picture : RaysMap[i]) << x << "," << y;
        }
}

TEST_F(GeneratedMaps, PrecomputeEndsWithThePicturePaletteLoaded) {
    // Overwrites the shared palette first, so that the check cannot pass on what an earlier call
    // left there.
    std::memset(currentPalette.data(), 7, currentPalette.size());
    precomputeEffects();
    EXPECT_EQ(currentPalette, PicturePalette);
}

TEST(PictureAssets, PixelsStayInTheirPaletteRanges) {
    // The logo uses 1-3 and the picture 11-176, so neither ever shows a band
    // value (223 and up) that the cycler would move.
    EXPECT_TRUE(
        std::all_of(LogoImage, LogoImage + 320 * 80, [](std::uint8_t v) { return v <= 3; }));
    EXPECT_TRUE(std::all_of(PictureImage, PictureImage + 256 * 200,
                            [](std::uint8_t v) { return v == 0 || (v >= 11 && v <= 176); }));
}

TEST(PictureAssets, PicturePaletteIsThePicturesOwnWithTheFixedColours) {
    // The picture's own palette uses 8-bit components and PicturePalette 6-bit ones, hence the
    // factor 4 and the limit of 63 below.
    for (int i = 11; i <= 176; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(PicturePalette[3 * i + c] * 4, PictureImagePalette[3 * i + c]) << i;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(PicturePalette[c], 0);
    const std::uint8_t green[3] = {10, 25, 15}, blue[3] = {5, 15, 30};
    for (int i = 222; i <= 255; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(PicturePalette[3 * i + c], (i <= 238 ? green : blue)[c]) << i;
    for (const std::uint8_t component : PicturePalette) EXPECT_LE(component, 63);
}
