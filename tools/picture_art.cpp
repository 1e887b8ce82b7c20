/*
 * Draws two indexed pictures from arithmetic alone: a framed panel and a shaded ball. Both start
 * as all index 0, set palette entries through setColour6, then overwrite the pixels of their
 * shape.
 */
#include "tools/picture_art.h"

#include <cmath>

namespace {

// Components run from 0 to 63, and 63 becomes 252; 64 would wrap to 0 in the byte.
void setColour6(IndexedImage& image, int index, int red, int green, int blue) {
    image.palette[3 * index] = static_cast<std::uint8_t>(red * 4);
    image.palette[3 * index + 1] = static_cast<std::uint8_t>(green * 4);
    image.palette[3 * index + 2] = static_cast<std::uint8_t>(blue * 4);
}

}  // namespace

IndexedImage makeLogoImage() {
    IndexedImage logo;
    logo.width = 320;
    logo.height = 80;
    logo.indices.assign(320 * 80, 0);
    setColour6(logo, 1, 15, 23, 34);
    setColour6(logo, 2, 24, 36, 53);
    setColour6(logo, 3, 9, 15, 22);
    logo.paletteCount = 4;
    // The frame, entry 3, is three pixels wide: rows 10-12 and 67-69, columns 10-12 and 307-309.
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 310; ++x)
            logo.indices[y * 320 + x] = (y < 13 || y > 66 || x < 13 || x > 306) ? 3 : (y < 20 ? 2 : 1);
    return logo;
}

IndexedImage makePictureImage() {
    IndexedImage picture;
    picture.width = 256;
    picture.height = 200;
    picture.indices.assign(256 * 200, 0);
    for (int i = 0; i < 166; ++i) setColour6(picture, 11 + i, i * 40 / 165, i * 50 / 165, 10 + i * 53 / 165);
    for (int i = 222; i <= 238; ++i) setColour6(picture, i, 10, 25, 15);
    for (int i = 239; i <= 255; ++i) setColour6(picture, i, 5, 15, 30);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 256; ++x) {
            const double dx = (x - 127.5) / 90.0, dy = (y - 99.5) / 90.0;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= 1.0) continue;
            // Light peaks just above 1.001, which still rounds to 165, so indices stay within the
            // ramp's 11 to 176.
            const double light = std::max(0.0, -0.4 * dx - 0.5 * dy + 0.77 * std::sqrt(1.0 - d2));
            picture.indices[y * 256 + x] = static_cast<std::uint8_t>(11 + std::lround(light * 165));
        }
    return picture;
}
