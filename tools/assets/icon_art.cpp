#include "tools/assets/icon_art.h"

#include <cmath>

namespace {

// The disc is designed on a 32-pixel grid; a larger icon samples the same
// shape more finely instead of enlarging the small one.
constexpr double kDesignSide = 32;

IndexedImage drawIcon(int side) {
    constexpr int kBands = 8;
    IndexedImage icon;
    icon.width = side;
    icon.height = side;
    icon.indices.assign(static_cast<std::size_t>(side) * side, 0);
    // Entry 0 is the background; entries 1-8 run from deep blue to pale cyan.
    for (int i = 1; i <= kBands; ++i) {
        icon.palette[3 * i] = static_cast<std::uint8_t>(20 + 20 * i);
        icon.palette[3 * i + 1] = static_cast<std::uint8_t>(60 + 24 * i);
        icon.palette[3 * i + 2] = static_cast<std::uint8_t>(120 + 16 * i);
    }
    icon.paletteCount = kBands + 1;
    const double unit = kDesignSide / side;
    const double centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = (x - centre) * unit, dy = (y - centre) * unit;
            const double radius = std::sqrt(dx * dx + dy * dy);
            if (radius > 15.5) continue;
            // Rings that narrow toward the centre, turned into a spiral by the angle.
            const double turn = std::atan2(dy, dx) / (2 * M_PI);
            const int band = static_cast<int>(std::floor(16.0 / (radius + 2.0) * 3 + turn * 2)) & 7;
            icon.indices[static_cast<std::size_t>(y) * side + x] =
                static_cast<std::uint8_t>(1 + band);
        }
    }
    return icon;
}

}  // namespace

IndexedImage makeIcon() {
    return drawIcon(static_cast<int>(kDesignSide));
}

IndexedImage makeDesktopIcon(int side) {
    IndexedImage icon = drawIcon(side);
    icon.transparentIndex = 0;
    return icon;
}
