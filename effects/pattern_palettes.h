// The palettes of the palette-cycled pattern scenes: the built-in ones and the
// working copy the running scene cycles.
#pragma once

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
