#include "tools/icon_art.h"

#include <cmath>

IndexedImage makeIcon() {
    constexpr int kSide = 32;
    constexpr int kBands = 8;
    IndexedImage icon;
    icon.width = kSide;
    icon.height = kSide;
    icon.indices.assign(kSide * kSide, 0);
    // Entry 0 is the black background; entries 1-8 run from deep blue to pale cyan.
    for (int i = 1; i <= kBands; ++i) {
        icon.palette[3 * i] = static_cast<std::uint8_t>(20 + 20 * i);
        icon.palette[3 * i + 1] = static_cast<std::uint8_t>(60 + 24 * i);
        icon.palette[3 * i + 2] = static_cast<std::uint8_t>(120 + 16 * i);
    }
    icon.paletteCount = kBands + 1;
    const double centre = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = x - centre, dy = y - centre;
            const double radius = std::sqrt(dx * dx + dy * dy);
            if (radius > 15.5) continue;
            // Rings that narrow toward the centre, turned into a spiral by the angle.
            const double turn = std::atan2(dy, dx) / (2 * M_PI);
            const int band = static_cast<int>(std::floor(16.0 / (radius + 2.0) * 3 + turn * 2)) & 7;
            icon.indices[y * kSide + x] = static_cast<std::uint8_t>(1 + band);
        }
    }
    return icon;
}
