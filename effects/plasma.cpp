#include "effects/plasma.h"

#include <cmath>
#include <cstring>
#include <numbers>

std::uint8_t PlasmaTexture[kPlasmaTextureSize] = {};

const std::array<std::uint8_t, 256> ByteSineTable = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i + 1) / 256.0;
        table[i] = static_cast<std::uint8_t>(128 + std::lround(127.0 * std::sin(angle)));
    }
    return table;
}();

std::uint8_t plasmaPhase = 0;
std::uint32_t plasmaSpeed = 1;

namespace {

constexpr std::uint32_t kTextureWidth = 256;
constexpr std::uint32_t kTilesPerSide = 64;  // each tile a 2x2 block of the top-left quarter
constexpr std::uint32_t kHalf = kTextureWidth / 2;

}  // namespace

void buildPlasmaTexture(std::uint32_t phaseSteps) {
    const auto& sine = ByteSineTable;
    const std::uint8_t phase = plasmaPhase;

    for (std::uint32_t r = 0; r < kTilesPerSide; ++r) {
        // One sine wave runs along the tile row; the other sets a level for the whole row.
        const std::uint8_t waveStart = sine[static_cast<std::uint8_t>(phase + r)];
        const std::uint32_t rowLevel = sine[static_cast<std::uint8_t>(sine[phase] + r)];
        std::uint8_t* row = PlasmaTexture + 2 * r * kTextureWidth;
        for (std::uint32_t c = 0; c < kTilesPerSide; ++c) {
            const std::uint32_t sum = sine[static_cast<std::uint8_t>(waveStart + c)] + rowLevel;
            const auto tile = static_cast<std::uint8_t>(sum >> 1);
            row[2 * c] = tile;
            row[2 * c + 1] = tile;
            // Mirrored left to right, the texture has no seam where the tunnel's angle wraps
            // from 255 to 0.
            row[kTextureWidth - 1 - 2 * c] = tile;
            row[kTextureWidth - 2 - 2 * c] = tile;
        }
        std::memcpy(row + kTextureWidth, row, kTextureWidth);
    }

    // And top to bottom.
    for (std::uint32_t y = 0; y < kHalf; ++y)
        std::memcpy(PlasmaTexture + (kTextureWidth - 1 - y) * kTextureWidth,
                    PlasmaTexture + y * kTextureWidth, kTextureWidth);

    plasmaPhase = static_cast<std::uint8_t>(plasmaPhase + phaseSteps);
}
