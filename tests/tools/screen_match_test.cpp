// The check that compares screenshots of the GDI window with the captured frames.
#include "tools/capture/screen_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kW = ScreenMatcher::kFrameWidth, kH = ScreenMatcher::kFrameHeight;

// A frame of palette indices (x + 3y) % 256 and a palette of distinct colours.
struct Frame {
    std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kW * kH);
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768);
    Frame() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) indices[y * kW + x] = static_cast<std::uint8_t>(x + 3 * y);
        for (int i = 0; i < 256; ++i) {
            palette[3 * i] = static_cast<std::uint8_t>(i);
            palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
            palette[3 * i + 2] = static_cast<std::uint8_t>(i * 4);
        }
    }
};

// The frame scaled by 2 at (4, 6) on a black 648x492 screen, as the presenter draws it.
std::vector<std::uint8_t> screenOf(const Frame& frame) {
    std::vector<std::uint8_t> rgb(648 * 492 * 3, 0);
    for (int y = 0; y < 2 * kH; ++y)
        for (int x = 0; x < 2 * kW; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[((6 + y) * 648 + 4 + x) * 3 + c] =
                    frame.palette[3 * frame.indices[(y / 2) * kW + x / 2] + c];
    return rgb;
}

const ScreenRect kPicture = {4, 6, 2 * kW, 2 * kH};

TEST(ScreenMatch, FindsTheFrameTheScreenShowsAndCountsEveryFault) {
    const Frame shown;
    Frame other = shown;
    other.palette[3 * 7] ^= 1;  // one colour off by one: every pixel of index 7 differs
    long pixelsOfSeven = 0;
    for (std::uint8_t index : shown.indices) pixelsOfSeven += index == 7;

    struct Case {
        const char* name;
        int offset;  // a byte of the screen changed, or -1
        long nonBlackOutside, nonUniformBlocks;
    };
    const Case cases[] = {
        {"as drawn", -1, 0, 0},
        {"a pixel in the top bar", (2 * 648 + 100) * 3, 1, 0},
        {"a pixel right of the picture", (300 * 648 + 645) * 3 + 2, 1, 0},
        {"the last pixel of a block", ((6 + 11) * 648 + 4 + 21) * 3 + 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> screen = screenOf(shown);
        if (c.offset >= 0) screen[c.offset] ^= 0x80;
        ScreenMatcher matcher(screen, 648, 492, kPicture);
        matcher.offer(0, other.indices.data(), other.palette.data());
        EXPECT_EQ(matcher.result().bestDifferences, pixelsOfSeven);
        matcher.offer(1, shown.indices.data(), shown.palette.data());
        matcher.offer(2, other.indices.data(), other.palette.data());
        EXPECT_EQ(matcher.result().nonBlackOutside, c.nonBlackOutside);
        EXPECT_EQ(matcher.result().nonUniformBlocks, c.nonUniformBlocks);
        EXPECT_EQ(matcher.result().bestFrame, 1);
        EXPECT_EQ(matcher.result().bestDifferences, 0);
        EXPECT_EQ(matcher.matches(), c.offset < 0);
    }
}

TEST(ScreenMatch, APictureLookedForInTheWrongPlaceMatchesNoFrame) {
    const Frame shown;
    // One screen pixel off: blocks straddle two frame pixels. One block off: the blocks are
    // uniform, but they hold the neighbouring pixels and the first column lies outside.
    for (int shift : {1, 2}) {
        SCOPED_TRACE(shift);
        ScreenMatcher matcher(screenOf(shown), 648, 492, {4 + shift, 6, 2 * kW, 2 * kH});
        matcher.offer(0, shown.indices.data(), shown.palette.data());
        EXPECT_FALSE(matcher.matches());
        EXPECT_GT(matcher.result().nonBlackOutside, 0);
        if (shift == 1) {
            EXPECT_GT(matcher.result().nonUniformBlocks, 10000);
        } else {
            EXPECT_EQ(matcher.result().nonUniformBlocks, 0);
            EXPECT_GT(matcher.result().bestDifferences, 10000);
        }
    }
}

TEST(ScreenMatch, APictureNotAWholeMultipleIsRefused) {
    const std::vector<std::uint8_t> screen(648 * 492 * 3, 0);
    EXPECT_THROW(ScreenMatcher(screen, 648, 492, {0, 0, 2 * kW, 2 * kH + 1}),
                 std::invalid_argument);
    EXPECT_THROW(ScreenMatcher(screen, 648, 492, {10, 20, 2 * kW, 2 * kH}), std::invalid_argument);
}

}  // namespace

namespace {

// The window system draws a picture in bands, and a screenshot is not taken in step with
// it: one caught in between holds the frame before above some row and the next below it
// (or the other way round, for a picture drawn from the bottom up).
TEST(ScreenMatch, AShotCaughtWhileTheNextFrameWasDrawnMatchesTheTwoFramesSplitAtARow) {
    Frame first, second, far;
    for (std::uint8_t& index : second.indices) index = static_cast<std::uint8_t>(index + 1);
    for (std::uint8_t& index : far.indices) index = static_cast<std::uint8_t>(index + 2);
    const auto torn = [&](const Frame& above, const Frame& below, int row) {
        Frame shown = above;
        std::copy(below.indices.begin() + row * kW, below.indices.end(),
                  shown.indices.begin() + row * kW);
        return screenOf(shown);
    };
    struct Case {
        const char* name;
        std::vector<const Frame*> offered;
        const Frame *above, *below;
        int row;
        bool matches;
        long tornAbove;
    };
    const Case cases[] = {
        {"the earlier frame above", {&first, &second, &far}, &first, &second, 110, true, 0},
        {"the later frame above", {&first, &second, &far}, &second, &first, 37, true, 1},
        {"frames that are not neighbours",
         {&first, &far, &second},
         &first,
         &second,
         110,
         false,
         -1},
        {"two frames far apart", {&first, &second, &far}, &first, &far, 110, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenMatcher matcher(torn(*c.above, *c.below, c.row), 648, 492, kPicture);
        for (std::size_t i = 0; i < c.offered.size(); ++i)
            matcher.offer(static_cast<long>(i), c.offered[i]->indices.data(),
                          c.offered[i]->palette.data());
        EXPECT_NE(matcher.result().bestDifferences, 0);
        EXPECT_EQ(matcher.matches(), c.matches);
        EXPECT_EQ(matcher.result().tornAbove, c.tornAbove);
        if (c.matches) {
            EXPECT_EQ(matcher.result().tornBelow, 1 - c.tornAbove);
            EXPECT_EQ(matcher.result().tornAtRow, c.row);
        }
    }
}

}  // namespace

namespace {

// The screenshot need not fall between two rows of blocks: one taken while the window is
// drawn holds the frame before up to some point of a screen row, read row by row in one
// direction, and the next frame after it; here that row is the picture's 2 * 76 + 1, the
// lower half of block row 76.
TEST(ScreenMatch, ATearAtAPointOfAScreenRowMatchesTheTwoFrames) {
    Frame first, second, far, rowApart;
    for (std::uint8_t& index : second.indices) index = static_cast<std::uint8_t>(index + 1);
    for (std::uint8_t& index : far.indices) index = static_cast<std::uint8_t>(index + 2);
    for (int x = 0; x < kW; ++x)  // differs from the first frame in block row 76 alone
        rowApart.indices[76 * kW + x] =
            static_cast<std::uint8_t>(rowApart.indices[76 * kW + x] + 1);
    constexpr int kRow = 6 + 2 * 76 + 1;  // the screen row of the tear
    // `below` after the picture's column `from` of that row (before it, reading right to
    // left), and on every row after it; `above` elsewhere. `until`: `below` stops there
    // along the row again, which no one point makes.
    const auto torn = [](const Frame& above, const Frame& below, int from, bool leftToRight,
                         int until = 2 * kW, bool stray = false) {
        std::vector<std::uint8_t> rgb = screenOf(above);
        const std::vector<std::uint8_t> lower = screenOf(below);
        const auto at = [](int x, int y) {
            return (static_cast<std::size_t>(y) * 648 + 4 + x) * 3;
        };
        std::copy(lower.begin() + at(-4, kRow + 1), lower.end(), rgb.begin() + at(-4, kRow + 1));
        for (int x = 0; x < 2 * kW; ++x)
            if (leftToRight ? x >= from && x < until : x < from)
                std::copy_n(lower.begin() + at(x, kRow), 3, rgb.begin() + at(x, kRow));
        if (stray)  // the first block of row 40 split as well: no one tear makes that
            std::copy_n(lower.begin() + at(0, 6 + 81), 6, rgb.begin() + at(0, 6 + 81));
        return rgb;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> screen;
        std::vector<const Frame*> offered;
        long nonUniformBlocks;
        bool matches;
        long bestDifferences, tornAbove;
    };
    const Case cases[] = {
        {"the whole row, the earlier frame above",
         torn(first, second, 0, true),
         {&first, &second, &far},
         kW,
         true,
         -1,
         0},
        {"the whole row, the later frame above",
         torn(second, first, 0, true),
         {&first, &second, &far},
         kW,
         true,
         -1,
         1},
        {"frames apart only in that row",
         torn(first, rowApart, 0, true),
         {&first, &rowApart},
         kW,
         true,
         0,
         0},
        {"inside a block, read left to right",
         torn(first, second, 201, true),
         {&first, &second},
         kW - 100,
         true,
         -1,
         0},
        {"inside a block, read right to left",
         torn(first, second, 201, false),
         {&first, &second},
         101,
         true,
         -1,
         0},
        {"the lower colours of a frame far off",
         torn(first, far, 0, true),
         {&first, &second, &far},
         kW,
         false,
         -1,
         -1},
        {"the next frame in the middle of the row only",
         torn(first, second, 200, true, 400),
         {&first, &second},
         100,
         false,
         -1,
         -1},
        {"a block split in another row too",
         torn(first, second, 0, true, 2 * kW, true),
         {&first, &second},
         kW + 1,
         false,
         -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenMatcher matcher(c.screen, 648, 492, kPicture);
        for (std::size_t i = 0; i < c.offered.size(); ++i)
            matcher.offer(static_cast<long>(i), c.offered[i]->indices.data(),
                          c.offered[i]->palette.data());
        EXPECT_EQ(matcher.result().nonUniformBlocks, c.nonUniformBlocks);
        if (c.bestDifferences >= 0) {
            EXPECT_EQ(matcher.result().bestDifferences, c.bestDifferences);
        }
        EXPECT_EQ(matcher.matches(), c.matches);
        EXPECT_EQ(matcher.result().tornAbove, c.tornAbove);
        if (c.matches) {
            EXPECT_EQ(matcher.result().tornAtRow, 77);
        }
    }
}

}  // namespace
