// Prints the colours the first scene can put on the screen, one "rrggbb" a
// line in hex: its palette's entries as the display shows them (components
// x4), and black, which the palette cycler leaves in its hidden entry.
#include <cstdio>

#include "effects/pattern_palettes.h"

int main() {
    std::printf("000000\n");
    for (std::size_t i = 0; i < 256; ++i)
        std::printf("%02x%02x%02x\n", PicturePalette[3 * i] * 4 & 0xFF,
                    PicturePalette[3 * i + 1] * 4 & 0xFF, PicturePalette[3 * i + 2] * 4 & 0xFF);
}
