// The palettes of the palette-cycled pattern scenes: the built-in ones and the
// working copy the running scene cycles.
#pragma once

#include <cstdint>

#include "app/frame_buffer.h"

// Colour 0 is black and colours 222-238 and 239-255 hold the two band
// colours in all three; 223-255 are the ring the cycler rotates.
// Colours 11-176 come with the picture.
extern const Palette PicturePalette;
extern const Palette LogoPalette;
extern const Palette TextPalette;

// The running scene's palette as loaded; the cycler reads it, never writes it.
extern Palette currentPalette;

void loadCurrentPalette(const Palette& palette);

// The cycler rotates the ring of colours 223-255 of currentPalette (33 colours,
// 255 followed by 223) through the window of colours 223-254 of cycledPalette.
constexpr std::uint32_t kRingFirst = 223;
constexpr std::uint32_t kRingLast = 255;
constexpr std::uint32_t kCycleForward = 0;
constexpr std::uint32_t kCycleBackward = 1;

// The ring colour shown at colour 223 of the window; never reset, so each
// cycling scene continues where the previous one left it.
extern std::uint32_t rotationStart;
extern Palette cycledPalette;

// Builds cycledPalette from currentPalette with the window at rotationStart,
// steps rotationStart one ring position (backward for direction 1, forward
// for any other value) and stages cycledPalette.
void PaletteCycler(std::uint32_t direction);
