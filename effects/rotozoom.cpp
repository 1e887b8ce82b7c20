#include "effects/rotozoom.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/scene_contract.h"
#include "effects/generated_maps.h"
#include "effects/scenes.h"

namespace {

template <std::size_t N>
std::array<std::int32_t, N> scaledTable(double scale, std::uint32_t period,
                                        double (*wave)(double)) {
    std::array<std::int32_t, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i + 1) / period;
        table[i] = static_cast<std::int32_t>(std::lround(scale * wave(angle)));
    }
    return table;
}

double sine(double angle) {
    return std::sin(angle);
}
double cosine(double angle) {
    return std::cos(angle);
}
double absoluteCosine(double angle) {
    return std::fabs(std::cos(angle));
}

}  // namespace

const std::array<std::int32_t, 256> RotoSineTable = scaledTable<256>(32767.0, 255, sine);

const std::array<std::int32_t, 256> RotoCosineTable = [] {
    auto table = scaledTable<256>(32767.0, 255, cosine);
    // A third and two thirds of a turn land exactly on -16383.5.
    table[84] = -16384;
    table[169] = -16383;
    return table;
}();

const std::array<std::int32_t, 2048> ZoomTable = scaledTable<2048>(2048.0, 2048, absoluteCosine);

std::uint32_t rotoAngle = 0;
std::uint32_t rotoZoom = 0;
std::int32_t RotoRowTable[kViewportWidth] = {};
std::int32_t RotoColumnTable[kViewportWidth] = {};
std::uint8_t RotoBackBuffer[kViewportSize] = {};

namespace {

constexpr std::int32_t kTextureCentre = 128;
constexpr std::uint32_t kAngleSteps = 256;
constexpr std::uint32_t kZoomSteps = 2048;
constexpr std::uint32_t kZoomStride = 6;

// (d t Z) >> 24: d t fits in 32 bits, times Z it does not; the shift rounds toward minus infinity.
std::int32_t scaled(std::int32_t distance, std::int32_t tableValue, std::int32_t zoom) {
    const std::int64_t product = static_cast<std::int64_t>(distance * tableValue) * zoom;
    return static_cast<std::int32_t>(product >> 24);
}

}  // namespace

void buildRotoTables() {
    const std::int32_t s = RotoSineTable[rotoAngle];
    const std::int32_t c = RotoCosineTable[rotoAngle];
    const std::int32_t z = ZoomTable[rotoZoom];
    // The turning point swings along the 45-degree line through the screen centre.
    const std::int32_t cx = 160 + (s >> 8);
    const std::int32_t cy = 100 + (s >> 8);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kViewportWidth); ++i) {
        RotoRowTable[i] =
            (scaled(i - cy, s, z) + kTextureCentre) + 256 * (scaled(cy - i, c, z) + kTextureCentre);
        RotoColumnTable[i] = 256 * scaled(i - cx, s, z) + scaled(i - cx, c, z);
    }
}

void renderRotoZoom() {
    std::uint8_t* row = RotoBackBuffer;
    for (std::uint32_t y = 0; y < kViewportHeight; ++y, row += kViewportWidth) {
        // Rows take the table bottom-up, which makes the mapping a rotation, not a mirror.
        const auto rowTerm = static_cast<std::uint32_t>(RotoRowTable[kViewportHeight - y]);
        for (std::uint32_t x = 0; x < kViewportWidth; x += 2) {
            // One linear 65536-byte texture: a column past 255 carries into the row.
            const std::uint32_t index =
                (static_cast<std::uint32_t>(RotoColumnTable[x]) + rowTerm) & 0xFFFF;
            const std::uint8_t texel = SaddleTexture[index];
            row[x] = texel;
            row[x + 1] = texel;
        }
    }
}

void sceneRotoZoom(std::uint8_t* viewport) {
    sceneInitialised = 1;
    // The screen shows the frame rendered by the previous call.
    std::memcpy(viewport, RotoBackBuffer, kViewportSize);
    buildRotoTables();
    renderRotoZoom();
    rotoAngle = (rotoAngle + stepCount) % kAngleSteps;
    rotoZoom = (rotoZoom + kZoomStride * stepCount) % kZoomSteps;
    stepCount = 0;
}
