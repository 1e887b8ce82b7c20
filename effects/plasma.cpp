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
    // The table twice over, forwards and backwards, so that a row's 64 entries
    // from any start, in either direction, need no wrap: the loops below
    // then compile to vector code.
    static const auto waves = [&] {
        std::array<std::array<std::uint8_t, 512>, 2> tables{};
        for (std::size_t i = 0; i < 512; ++i) {
            tables[0][i] = sine[i % 256];
            tables[1][i] = sine[(256 - i % 256) % 256];
        }
        return tables;
    }();
    const std::uint8_t phase = plasmaPhase;

    for (std::uint32_t r = 0; r < kTilesPerSide; ++r) {
        // One sine wave runs along the tile row; the other sets a level for the whole row.
        const std::uint8_t waveStart = sine[static_cast<std::uint8_t>(phase + r)];
        const std::uint32_t rowLevel = sine[static_cast<std::uint8_t>(sine[phase] + r)];
        // Mirrored left to right, the texture has no seam where the tunnel's angle wraps
        // from 255 to 0: the right half reads the wave backwards from its last tile.
        const std::uint8_t* halves[2] = {
            waves[0].data() + waveStart,
            waves[1].data() + static_cast<std::uint8_t>(-(waveStart + kTilesPerSide - 1))};
        std::uint8_t* row = PlasmaTexture + 2 * r * kTextureWidth;
        for (int half = 0; half < 2; ++half) {
            std::uint8_t tiles[kHalf];
            for (std::uint32_t c = 0; c < kTilesPerSide; ++c) {
                const auto tile = static_cast<std::uint8_t>((halves[half][c] + rowLevel) >> 1);
                tiles[2 * c] = tile;
                tiles[2 * c + 1] = tile;
            }
            std::memcpy(row + half * kHalf, tiles, kHalf);
        }
        std::memcpy(row + kTextureWidth, row, kTextureWidth);
    }

    // And top to bottom.
    for (std::uint32_t y = 0; y < kHalf; ++y)
        std::memcpy(PlasmaTexture + (kTextureWidth - 1 - y) * kTextureWidth,
                    PlasmaTexture + y * kTextureWidth, kTextureWidth);

    plasmaPhase = static_cast<std::uint8_t>(plasmaPhase + phaseSteps);
}
