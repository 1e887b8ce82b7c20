#include "effects/generated_maps.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "data/LogoImage.h"
#include "data/PictureImage.h"

std::int16_t SineTable[1024], CosineTable[1024];
std::uint8_t RingsMap[64000], RaysMap[64000], SpiralMap[64000];
std::uint8_t TunnelRingsMap[16000], TunnelRaysMap[16000], TunnelSpiralMap[16000];
std::int32_t SquaresTable[256];
std::uint8_t CircleTexture[65536], SaddleTexture[65536];
std::uint8_t LogoRingsImage[64000], PictureRaysImage[64000];

namespace {

constexpr int kAngleSteps = 1024;

// The tables are filled before main, so every generator may rely on them
// whatever calls it first. No entry lies on a tie between two integers.
bool fillTrigTables() {
    const double step = 2.0 * std::numbers::pi / kAngleSteps;
    for (int i = 0; i < kAngleSteps; ++i) {
        SineTable[i] = static_cast<std::int16_t>(std::lround(32767.0 * std::sin(step * (i + 1))));
        CosineTable[i] = static_cast<std::int16_t>(std::lround(32767.0 * std::cos(step * (i + 1))));
    }
    return true;
}
[[maybe_unused]] const bool trigTablesFilled = fillTrigTables();

// The three values a plotted point writes, from its ring value k and the
// angle step a that follows it.
struct BandValues {
    std::uint8_t rings, rays, spiral;
};

// Walks rings from r0 inward, each ring from angle step 1023 down to 0, and
// plots every point that lands in the map; later points overwrite earlier
// ones, so the innermost ring reaching a pixel wins. The ring value is a 16.16
// accumulator that starts at 1.0 on the first plotted point and grows by
// 1 + 1/divisor at every ring change after that.
template <typename Values>
void walkPolarMap(std::uint32_t width, std::uint32_t height, std::uint32_t r0,
                  std::uint32_t divisor, std::uint8_t* ringsMap, std::uint8_t* raysMap,
                  std::uint8_t* spiralMap, Values values) {
    const std::int32_t cx = static_cast<std::int32_t>(width / 2);
    const std::int32_t cy = static_cast<std::int32_t>(height / 2);
    std::uint32_t r = r0;
    std::int32_t a = kAngleSteps - 1;
    std::uint32_t ring = 0;
    bool started = false;
    for (;;) {
        const std::int32_t s = SineTable[a];
        const std::int32_t c = CosineTable[a];
        const std::int32_t radius = static_cast<std::int32_t>(r);
        // (s - c, s + c) is the angle turned by 45 degrees and scaled by sqrt 2;
        // the shift rounds toward minus infinity.
        const std::int32_t x = cx + ((s * radius - c * radius) >> 17);
        const std::int32_t y = cy + ((c * radius + s * radius) >> 17);
        if (--a < 0) {
            a = kAngleSteps - 1;
            if (--r == 0) return;
            ring += ring / divisor;
        }
        if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(width) ||
            y >= static_cast<std::int32_t>(height))
            continue;
        if (!started) {
            ring = 1u << 16;
            started = true;
        }
        const BandValues v = values(ring >> 16, static_cast<std::uint32_t>(a) / 4);
        const std::uint32_t at =
            static_cast<std::uint32_t>(y) * width + static_cast<std::uint32_t>(x);
        ringsMap[at] = v.rings;
        raysMap[at] = v.rays;
        spiralMap[at] = v.spiral;
    }
}

}  // namespace

void generatePolarMaps(std::uint32_t width, std::uint32_t height, std::uint8_t* ringsMap,
                       std::uint8_t* raysMap, std::uint8_t* spiralMap) {
    // Bands 223-254: the part of the palette the pattern scenes rotate.
    walkPolarMap(width, height, 300 * width / 160, 94, ringsMap, raysMap, spiralMap,
                 [](std::uint32_t k, std::uint32_t angle) {
                     return BandValues{static_cast<std::uint8_t>(223 + k % 32),
                                       static_cast<std::uint8_t>(223 + angle % 32),
                                       static_cast<std::uint8_t>(223 + (angle + k) % 32)};
                 });
}

void generateTunnelMaps(std::uint8_t* ringsMap, std::uint8_t* raysMap, std::uint8_t* spiralMap) {
    // Texture coordinates: depth and angle, each wrapping at 256.
    walkPolarMap(
        160, 100, 300, 46, ringsMap, raysMap, spiralMap, [](std::uint32_t k, std::uint32_t angle) {
            return BandValues{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(angle),
                              static_cast<std::uint8_t>(angle + k)};
        });
}

void generateCircleTexture() {
    for (std::int32_t i = 0; i < 256; ++i) SquaresTable[i] = (i - 128) * (i - 128);
    // The sum reaches 32768, so the quotient wraps at 256 into concentric rings.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            CircleTexture[y * 256 + x] =
                static_cast<std::uint8_t>((SquaresTable[x] + SquaresTable[y]) >> 5);
}

void generateSaddleTexture() {
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            SaddleTexture[y * 256 + x] =
                static_cast<std::uint8_t>((SquaresTable[x] - SquaresTable[y]) >> 5);
}

namespace {

// Copies a 320x200 map into a picture, then lays an image over it at (left,
// top); the image's 0 is transparent and leaves the map showing.
void composeOver(std::uint8_t* picture, const std::uint8_t* map, const unsigned char* image,
                 std::uint32_t width, std::uint32_t height, std::uint32_t left, std::uint32_t top) {
    std::memcpy(picture, map, 64000);
    for (std::uint32_t j = 0; j < height; ++j)
        for (std::uint32_t i = 0; i < width; ++i)
            if (const std::uint8_t value = image[j * width + i])
                picture[(top + j) * 320 + left + i] = value;
}

}  // namespace

static_assert(LogoImageWidth == 320 && LogoImageHeight == 80);
static_assert(PictureImageWidth == 256 && PictureImageHeight == 200);

// The logo across the full width, rows 60-139.
void composeLogoRings() {
    composeOver(LogoRingsImage, RingsMap, LogoImage, 320, 80, 0, 60);
}

// The picture across the full height, columns 32-287.
void composePictureRays() {
    composeOver(PictureRaysImage, RaysMap, PictureImage, 256, 200, 32, 0);
}
