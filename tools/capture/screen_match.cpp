/*
 * Reduces a screenshot to one pixel per block once, then measures each offered frame against that
 * reduced picture. The constructor also counts stray pixels and mixed blocks, and notes whether
 * the mixed blocks share one row. Each offer updates the nearest frame, then pairs the frame with
 * the one offered just before to look for a tear. Only frames with consecutive numbers are paired,
 * so frames have to be offered in rising order for a tear to be found.
 */
#include "tools/capture/screen_match.h"

#include <cstring>
#include <stdexcept>

ScreenMatcher::ScreenMatcher(const std::vector<std::uint8_t>& rgb, int width, int height,
                             ScreenRect picture)
    : reduced_(kFrameWidth * kFrameHeight) {
    const int scale = picture.width / kFrameWidth;
    // A picture of width and height 0 gives scale 0 and would pass both multiple tests, hence the
    // separate test for scale below 1. A 960x720 picture gives scale 3. The bounds and size tests
    // keep every later pixel() call inside rgb.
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
    // Packs as offer() packs its palette, so the two compare as plain integers: bytes 1, 2, 3
    // become 0x030201.
    const auto colour = [](const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    };
    scale_ = scale;
    for (int by = 0; by < kFrameHeight; ++by) {
        bool rowUniform = true;
        for (int bx = 0; bx < kFrameWidth; ++bx) {
            const int left = picture.x + bx * scale, top = picture.y + by * scale;
            const std::uint8_t* first = pixel(left, top);
            bool uniform = true;
            for (int y = 0; y < scale && uniform; ++y)
                for (int x = 0; x < scale && uniform; ++x)
                    uniform = std::memcmp(pixel(left + x, top + y), first, 3) == 0;
            if (!uniform) ++result_.nonUniformBlocks;
            rowUniform = rowUniform && uniform;
            // A mixed block is still represented by its top left pixel, so the difference counts
            // stay defined for a torn picture.
            reduced_[by * kFrameWidth + bx] = colour(first);
        }
        if (rowUniform) continue;
        // The first mixed row is stored; a second one turns the value into -2, where it stays.
        tearRow_ = tearRow_ == -1 ? by : -2;
        if (tearRow_ != by) continue;
        const int width = kFrameWidth * scale;
        tearRowPixels_.resize(static_cast<std::size_t>(scale) * width);
        for (int y = 0; y < scale; ++y)
            for (int x = 0; x < width; ++x)
                tearRowPixels_[y * width + x] =
                    colour(pixel(picture.x + x, picture.y + by * scale + y));
    }
    if (tearRow_ < 0) tearRowPixels_.clear();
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
    // A count cut short is already above the best, so only full counts are stored. On a tie the
    // earlier frame stays.
    if (result_.bestFrame < 0 || differences < result_.bestDifferences) {
        result_.bestFrame = index;
        result_.bestDifferences = differences;
    }
    const EqualRows rows = equalRows(index, colours, indices);
    if (previous_.index >= 0 && previous_.index + 1 == index && result_.tornAtRow < 0) {
        // Either frame may be the upper part, so both orders are tried; the first tear found is
        // kept.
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
    if (tearRow_ >= 0)
        for (int x = 0; x < kFrameWidth; ++x)
            rows.tearRowColours.push_back(colours[indices[tearRow_ * kFrameWidth + x]]);
    while (rows.fromTop < kFrameHeight && rowEqual(rows.fromTop)) ++rows.fromTop;
    // The bound keeps a row from being counted twice, so a frame equal in every row gives fromTop
    // 240 and fromBottom 0.
    while (rows.fromBottom < kFrameHeight - rows.fromTop &&
           rowEqual(kFrameHeight - 1 - rows.fromBottom))
        ++rows.fromBottom;
    return rows;
}

// A whole frame is no tear; nor are two frames that differ nowhere the split could show.
// Where blocks are not one colour, the tear runs through their row, at some point along
// one of its screen rows.
void ScreenMatcher::lookForTear(const EqualRows& above, const EqualRows& below) {
    if (tearRow_ == -2) return;
    if (tearRow_ >= 0) {
        const int row = tearRow_ + 1;
        // A fully equal frame has fromBottom 0, so it needs this test to qualify as the lower
        // part.
        const bool belowWhole = below.fromTop + below.fromBottom == kFrameHeight;
        // With tearRow_ 100, above must match rows 0 to 99 and below rows 101 to 239, which is 139
        // from the bottom. Row 100 is judged by its screen pixels instead.
        if (above.fromTop < tearRow_ || (below.fromBottom < kFrameHeight - row && !belowWhole))
            return;
        if (!tornAlongARow(above.tearRowColours, below.tearRowColours, true) &&
            !tornAlongARow(above.tearRowColours, below.tearRowColours, false))
            return;
        result_.tornAbove = above.index;
        result_.tornBelow = below.index;
        result_.tornAtRow = row;
        return;
    }
    if (above.fromTop == kFrameHeight || below.fromTop == kFrameHeight) return;
    // The two runs must meet or overlap. With 130 rows from the top and 115 from the bottom, the
    // split is reported at row 125; rows 125 to 129 equal both frames.
    if (above.fromTop + below.fromBottom < kFrameHeight) return;
    result_.tornAbove = above.index;
    result_.tornBelow = below.index;
    result_.tornAtRow = kFrameHeight - below.fromBottom;
}

bool ScreenMatcher::tornAlongARow(const std::vector<std::uint32_t>& above,
                                  const std::vector<std::uint32_t>& below, bool leftToRight) const {
    const int width = kFrameWidth * scale_;
    bool belowSeen = false;  // past the point: from here on only the frame below's colours
    for (int y = 0; y < scale_; ++y)
        for (int i = 0; i < width; ++i) {
            const int x = leftToRight ? i : width - 1 - i;
            const std::uint32_t shown = tearRowPixels_[y * width + x];
            // Dividing by the scale maps a screen pixel to its block: at scale 3, pixels 6 to 8
            // belong to block 2.
            const bool isAbove = shown == above[x / scale_], isBelow = shown == below[x / scale_];
            if (!isAbove && !isBelow) return false;
            if (isAbove && !isBelow && belowSeen) return false;
            // A pixel that fits both frames leaves the state alone, since it could lie on either
            // side of the point. The state carries over from one screen row to the next, so there
            // is one point for the whole row of blocks.
            belowSeen = belowSeen || !isAbove;
        }
    return true;
}
