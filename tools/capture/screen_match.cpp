#include "tools/capture/screen_match.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

ScreenMatcher::ScreenMatcher(const std::vector<std::uint8_t>& rgb, int width, int height,
                             ScreenRect picture)
    : reduced_(kFrameWidth * kFrameHeight) {
    const int scale = picture.width / kFrameWidth;
    if (scale < 1 || picture.width != scale * kFrameWidth ||
        picture.height != scale * kFrameHeight || picture.x < 0 || picture.y < 0 ||
        picture.x + picture.width > width || picture.y + picture.height > height ||
        rgb.size() != static_cast<std::size_t>(width) * height * 3)
        throw std::invalid_argument("the picture is not a whole multiple of 320x240 on the screen");
    auto pixel = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                                y < picture.y + picture.height;
            const std::uint8_t* p = pixel(x, y);
            if (!inside && (p[0] | p[1] | p[2])) ++result_.nonBlackOutside;
        }
    const auto colour = [](const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    };
    int splitAt = -1;  // the screen row within its block where every split block changes colour
    for (int by = 0; by < kFrameHeight; ++by)
        for (int bx = 0; bx < kFrameWidth; ++bx) {
            const int left = picture.x + bx * scale, top = picture.y + by * scale;
            const std::uint8_t* first = pixel(left, top);
            reduced_[by * kFrameWidth + bx] = colour(first);
            // Rows of the block equal to its first pixel, then rows of one other colour.
            int upper = 0;
            bool rowsUniform = true;
            for (int y = 0; y < scale && rowsUniform; ++y)
                for (int x = 0; x < scale && rowsUniform; ++x)
                    rowsUniform =
                        std::memcmp(pixel(left + x, top + y), pixel(left, top + y), 3) == 0;
            while (rowsUniform && upper < scale &&
                   std::memcmp(pixel(left, top + upper), first, 3) == 0)
                ++upper;
            if (upper == scale) continue;
            ++result_.nonUniformBlocks;
            const std::uint8_t* lower = pixel(left, top + upper);
            bool split = rowsUniform;
            for (int y = upper; y < scale && split; ++y)
                split = std::memcmp(pixel(left, top + y), lower, 3) == 0;
            if (split && (splitRow_ == -1 || (splitRow_ == by && splitAt == upper))) {
                splitRow_ = by;
                splitAt = upper;
                split_.push_back({bx, by, colour(lower)});
            } else {
                splitRow_ = -2;
            }
        }
}

void ScreenMatcher::offer(long index, const std::uint8_t* indices, const std::uint8_t* palette) {
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = palette[3 * i] | (palette[3 * i + 1] << 8) | (palette[3 * i + 2] << 16);
    // Counting stops once this frame is no nearer than the nearest so far.
    const long enough =
        result_.bestFrame < 0 ? kFrameWidth * kFrameHeight : result_.bestDifferences;
    long differences = 0;
    for (int i = 0; i < kFrameWidth * kFrameHeight && differences <= enough; ++i)
        differences += reduced_[i] != colours[indices[i]];
    if (result_.bestFrame < 0 || differences < result_.bestDifferences) {
        result_.bestFrame = index;
        result_.bestDifferences = differences;
    }
    const EqualRows rows = equalRows(index, colours, indices);
    if (previous_.index >= 0 && previous_.index + 1 == index && result_.tornAtRow < 0) {
        lookForTear(previous_, rows);
        if (result_.tornAtRow < 0) lookForTear(rows, previous_);
    }
    previous_ = rows;
}

ScreenMatcher::EqualRows ScreenMatcher::equalRows(long index, const std::uint32_t* colours,
                                                  const std::uint8_t* indices) const {
    const auto rowEqual = [&](int y) {
        for (int x = 0; x < kFrameWidth; ++x)
            if (reduced_[y * kFrameWidth + x] != colours[indices[y * kFrameWidth + x]])
                return false;
        return true;
    };
    EqualRows rows;
    rows.index = index;
    rows.splitBottomsEqual = std::all_of(split_.begin(), split_.end(), [&](const SplitBlock& b) {
        return b.below == colours[indices[b.y * kFrameWidth + b.x]];
    });
    while (rows.fromTop < kFrameHeight && rowEqual(rows.fromTop)) ++rows.fromTop;
    while (rows.fromBottom < kFrameHeight - rows.fromTop &&
           rowEqual(kFrameHeight - 1 - rows.fromBottom))
        ++rows.fromBottom;
    return rows;
}

// A whole frame is no tear; nor are two frames that differ nowhere the split could show.
// A tear through a row of blocks is where they split, the lower colours the frame below's.
void ScreenMatcher::lookForTear(const EqualRows& above, const EqualRows& below) {
    if (splitRow_ >= 0) {
        const int row = splitRow_ + 1;
        if (above.fromTop < row || below.fromBottom < kFrameHeight - row ||
            !below.splitBottomsEqual)
            return;
        result_.tornAbove = above.index;
        result_.tornBelow = below.index;
        result_.tornAtRow = row;
        return;
    }
    if (above.fromTop == kFrameHeight || below.fromTop == kFrameHeight) return;
    if (above.fromTop + below.fromBottom < kFrameHeight) return;
    result_.tornAbove = above.index;
    result_.tornBelow = below.index;
    result_.tornAtRow = kFrameHeight - below.fromBottom;
}
