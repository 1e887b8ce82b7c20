/*
 * Builds two palettes at compile time and moves a still picture by rotating part of its palette. A
 * loaded palette stays unstaged until the next PaletteCycler call, which derives the whole
 * rotation afresh from that copy, so repeated steps never degrade the colours. The rotation
 * position outlives a load.
 */
#include "effects/pattern_palettes.h"

#include <cstring>

#include "app/scene_contract.h"

namespace {

struct Colour {
    std::uint8_t red, green, blue;
};

constexpr void setColour(Palette& palette, std::size_t index, Colour colour) {
    palette[3 * index] = colour.red;
    palette[3 * index + 1] = colour.green;
    palette[3 * index + 2] = colour.blue;
}

// Black, with the two band colours at 222-238 and 239-255.
constexpr Palette bandPalette() {
    // Value-initialisation zeroes every entry, so indices that no builder sets stay black.
    Palette palette{};
    for (std::size_t i = 222; i <= 238; ++i) setColour(palette, i, {10, 25, 15});
    for (std::size_t i = 239; i <= 255; ++i) setColour(palette, i, {5, 15, 30});
    return palette;
}

constexpr Palette makeLogoPalette() {
    Palette palette = bandPalette();
    setColour(palette, 1, {15, 23, 34});
    setColour(palette, 2, {24, 36, 53});
    setColour(palette, 3, {9, 15, 22});
    setColour(palette, 4, {48, 48, 48});
    for (std::size_t i = 6; i <= 221; ++i) setColour(palette, i, {63, 63, 63});
    return palette;
}

constexpr Palette makeTextPalette() {
    Palette palette = bandPalette();
    setColour(palette, 2, {44, 52, 44});
    setColour(palette, 3, {63, 0, 0});
    setColour(palette, 4, {58, 58, 58});
    // 5-15: a ramp of teal.
    constexpr Colour kRamp[11] = {{0, 13, 14}, {0, 16, 17}, {0, 19, 20}, {0, 22, 23},
                                  {0, 24, 26}, {0, 27, 29}, {0, 30, 32}, {0, 33, 35},
                                  {0, 36, 38}, {0, 39, 41}, {0, 42, 44}};
    for (std::size_t i = 0; i < 11; ++i) setColour(palette, 5 + i, kRamp[i]);
    return palette;
}

}  // namespace

constexpr Palette LogoPalette = makeLogoPalette();
constexpr Palette TextPalette = makeTextPalette();

Palette currentPalette = {};

void loadCurrentPalette(const Palette& palette) {
    currentPalette = palette;
}

std::uint32_t rotationStart = kRingFirst;
Palette cycledPalette = {};

void PaletteCycler(std::uint32_t direction) {
    constexpr std::uint32_t kRingSize = kRingLast - kRingFirst + 1;  // 33
    constexpr std::uint32_t kWindowSize = kRingSize - 1;             // one ring colour hidden
    for (std::uint32_t j = 0; j < kWindowSize; ++j) {
        // Taking the offset from 223 before the modulo makes the ring wrap: with rotationStart
        // 250, j = 5 reads colour 255 and j = 6 reads 223. Colour 255 of cycledPalette is not
        // written here.
        const std::uint32_t from = kRingFirst + (rotationStart - kRingFirst + j) % kRingSize;
        std::memcpy(&cycledPalette[3 * (kRingFirst + j)], &currentPalette[3 * from], 3);
    }
    // Stepping after the copy lets the current position be shown first. The explicit wraps keep
    // rotationStart within 223-255; below 223 the unsigned subtraction above would underflow and
    // pick the wrong colour.
    if (direction == kCycleBackward)
        rotationStart = rotationStart == kRingFirst ? kRingLast : rotationStart - 1;
    else
        rotationStart = rotationStart == kRingLast ? kRingFirst : rotationStart + 1;
    // Colours 0-222 are copied unrotated on each call, so a newly loaded palette takes effect here
    // in full.
    std::memcpy(cycledPalette.data(), currentPalette.data(), 3 * kRingFirst);
    stagePalette(cycledPalette);
}
