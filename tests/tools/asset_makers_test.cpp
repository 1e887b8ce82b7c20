// The committed pictures are exactly what their makers in tools/assets/ draw, so
// an asset is never changed by hand without its maker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/pattern_palettes.h"
#include "tools/assets/font_art.h"
#include "tools/assets/icon_art.h"
#include "tools/assets/picture_art.h"

namespace {

TEST(AssetMakers, CommittedPicturesAreWhatTheirMakersDraw) {
    const struct {
        const char* file;
        IndexedImage (*make)();
    } assets[] = {
        {"icon.png", makeIcon},
        {"logo.png", makeLogoImage},
        {"picture.png", makePictureImage},
        {"font_sheet.png", makeFontSheet},
    };
    for (const auto& asset : assets) {
        SCOPED_TRACE(asset.file);
        const IndexedImage committed =
            readIndexedPng(std::string(DEMO_SOURCE_DIR "/data/") + asset.file);
        const IndexedImage made = asset.make();
        EXPECT_EQ(committed.width, made.width);
        EXPECT_EQ(committed.height, made.height);
        EXPECT_EQ(committed.indices, made.indices);
        EXPECT_EQ(committed.paletteCount, made.paletteCount);
        EXPECT_EQ(committed.palette, made.palette);
        EXPECT_EQ(committed.transparentIndex, made.transparentIndex);
    }
}

// Sizes of the transparent regions, four-connected, that do not reach the edge.
std::vector<int> enclosedClearRegions(const IndexedImage& image) {
    const int width = image.width, height = image.height;
    std::vector<int> label(image.indices.size(), -1), sizes;
    std::vector<bool> open;
    for (int start = 0; start < width * height; ++start) {
        if (image.indices[start] != 0 || label[start] >= 0) continue;
        const int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        open.push_back(false);
        std::vector<int> pending{start};
        label[start] = id;
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            ++sizes[id];
            const int x = at % width, y = at / width;
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) open[id] = true;
            const int next[] = {x > 0 ? at - 1 : -1, x < width - 1 ? at + 1 : -1,
                                y > 0 ? at - width : -1, y < height - 1 ? at + width : -1};
            for (const int n : next)
                if (n >= 0 && image.indices[n] == 0 && label[n] < 0) {
                    label[n] = id;
                    pending.push_back(n);
                }
        }
    }
    std::vector<int> enclosed;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (!open[i]) enclosed.push_back(sizes[i]);
    std::sort(enclosed.begin(), enclosed.end());
    return enclosed;
}

TEST(AssetMakers, SmallEnclosedHolesTakeTheColourThatBordersThemMost) {
    // Clear pixels: one at the corner and one at the far edge (open), one touching
    // the corner one only diagonally, one bordered mostly by 2s, a diagonal pair,
    // a block of ten and a block of nine.
    const char* rows[] = {
        "0333333333333333",  //
        "3033332333000003",  //
        "3333320233000003",  //
        "3333333333333333",  //
        "3333333333000333",  //
        "3303333333000333",  //
        "3330333333000333",  //
        "3333333333333330",  //
    };
    IndexedImage original;
    original.width = 16;
    original.height = 8;
    for (const char* row : rows)
        for (const char* c = row; *c; ++c)
            original.indices.push_back(static_cast<std::uint8_t>(*c - '0'));
    const auto at = [](int x, int y) { return y * 16 + x; };

    // Every single speck goes from a limit of 2 up (the diagonal pair is two
    // regions, the corner-touching pixel enclosed); the block of nine at 10.
    const struct {
        int smallerThan;
        bool specksGo, blockOfNineGoes;
    } cases[] = {{10, true, true}, {9, true, false}, {2, true, false}, {1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("smaller than " + std::to_string(c.smallerThan));
        IndexedImage image = original;
        fillSmallEnclosedHoles(image, c.smallerThan);
        std::vector<std::uint8_t> expected = original.indices;
        if (c.specksGo) {
            for (const auto& [x, y] : {std::pair{1, 1}, {2, 5}, {3, 6}}) expected[at(x, y)] = 3;
            expected[at(6, 2)] = 2;
        }
        if (c.blockOfNineGoes)
            for (int y = 4; y <= 6; ++y)
                for (int x = 10; x <= 12; ++x) expected[at(x, y)] = 3;
        EXPECT_EQ(image.indices, expected);
    }
}

// The title's outline and shadow once closed round specks of clear pixels in the
// P's and the R's counters and at two joins, where the cycling rings flickered
// through; the only enclosed clear regions left are the wide notches: the S's
// two (the upper one crossed by the rim) and the one between the U and the X.
TEST(AssetMakers, LogoHasNoSpecksForTheRingsToShowThrough) {
    const IndexedImage logo = makeLogoImage();
    EXPECT_EQ(enclosedClearRegions(logo), (std::vector<int>{25, 26, 30, 84}));
    const std::pair<int, int> pinholes[] = {{73, 21},  {74, 21},  {73, 22}, {125, 21},
                                            {126, 21}, {125, 22}, {86, 39}, {240, 46}};
    for (const auto& [x, y] : pinholes)
        EXPECT_NE(logo.indices[y * logo.width + x], 0) << x << "," << y;
}

// WCAG contrast of two palette colours as the display shows them (0-63, times 4).
double contrastRatio(const Palette& palette, int a, int b) {
    const auto luminance = [&palette](int index) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
            const double v = palette[3 * index + c] * 4 / 255.0;
            const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            sum += linear * (c == 0 ? 0.2126 : c == 1 ? 0.7152 : 0.0722);
        }
        return sum;
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The rings show the logo on a green band and a blue one (colours 223 and 239
// of its palette); its dark outline once all but vanished on the blue (1.05:1),
// leaving the letters flat cut-outs there. Every logo pixel that touches clear
// ground has, within one pixel of it, a colour that stands 1.5:1 or more
// against each band.
TEST(AssetMakers, LogoEdgeReadsOnBothBandColours) {
    const IndexedImage logo = makeLogoImage();
    const int width = logo.width, height = logo.height;
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : logo.indices[y * width + x];
    };
    const struct {
        const char* name;
        int index;
    } bands[] = {{"green", 223}, {"blue", 239}};
    int edge = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (at(x, y) == 0 ||
                (at(x - 1, y) != 0 && at(x + 1, y) != 0 && at(x, y - 1) != 0 && at(x, y + 1) != 0))
                continue;
            ++edge;
            for (const auto& band : bands) {
                double best = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (at(x + dx, y + dy) != 0)
                            best = std::max(
                                best, contrastRatio(LogoPalette, at(x + dx, y + dy), band.index));
                ASSERT_GE(best, 1.5) << band.name << " band at " << x << "," << y;
            }
        }
    EXPECT_GT(edge, 1000);
}

// The L and the U once ran together, one clear pixel apart. The title stands as
// two shapes, eight-connected: SPIRAL and UX, whose letters' outlines merge; the
// gap between them, between the L and the U, is three pixels or more.
TEST(AssetMakers, LogoLAndUStandApart) {
    const IndexedImage logo = makeLogoImage();
    const int width = logo.width, height = logo.height;
    std::vector<int> shape(logo.indices.size(), -1);
    int shapes = 0;
    for (int start = 0; start < width * height; ++start) {
        if (logo.indices[start] == 0 || shape[start] >= 0) continue;
        std::vector<int> pending{start};
        shape[start] = shapes;
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = at % width + dx, y = at / width + dy;
                    if (x < 0 || y < 0 || x >= width || y >= height) continue;
                    const int next = y * width + x;
                    if (logo.indices[next] != 0 && shape[next] < 0) {
                        shape[next] = shapes;
                        pending.push_back(next);
                    }
                }
        }
        ++shapes;
    }
    ASSERT_EQ(shapes, 2);
    std::vector<std::pair<int, int>> points[2];
    for (int at = 0; at < width * height; ++at)
        if (shape[at] >= 0) points[shape[at]].push_back({at % width, at / width});
    double gap = 1e9;
    for (const auto& [ax, ay] : points[0])
        for (const auto& [bx, by] : points[1])
            if (std::abs(ax - bx) < 8) gap = std::min(gap, std::hypot(ax - bx, ay - by));
    EXPECT_GE(gap, 3.0);
}

// At 1x the comma once read as a full stop: its mark (body and shading) was the
// stop's two-by-two dot raised two rows, with a one-pixel tail. Now the mark
// covers eight pixels or more over four rows and its foot turns left of its
// top. It lies wholly in rows 8-13 of its cell (sheet rows 22-27), where the
// apostrophe reads the same pixels from, so the apostrophe shows all of it.
TEST(AssetMakers, CommaHasATailThatTurnsLeft) {
    const IndexedImage sheet = makeFontSheet();
    constexpr int kCommaColumn = 24, kCommaWidth = 6, kBandTop = 14, kRaised = 22;
    int marks = 0;
    std::vector<int> leftmost;  // of the mark, row by row from its top
    for (int y = kBandTop; y < kBandTop + 14; ++y) {
        int left = -1;
        for (int x = kCommaColumn + kCommaWidth - 1; x >= kCommaColumn; --x) {
            const std::uint8_t value = sheet.indices[y * sheet.width + x];
            if (y < kRaised) {
                EXPECT_EQ(value, 0) << x << "," << y;
            }
            if (value == 2 || value == 4) {
                ++marks;
                left = x;
            }
        }
        if (left >= 0) leftmost.push_back(left);
    }
    EXPECT_GE(marks, 8);
    ASSERT_EQ(leftmost.size(), 4u);
    EXPECT_LT(leftmost.back(), leftmost.front());
}

// The planet picture's ramps: the ring's 50 entries from 111, the moon's 16 from 161
// (its top entry white); 0 is the sky the rays show through.
constexpr int kRingFirst = 111, kRingLast = 160, kMoonFirst = 161, kWhite = 176;

// Seen nearly edge-on the outer ring's dark lane is thinner than a pixel; drawn
// from one sample per pixel it broke into single dark dots.
TEST(AssetMakers, PictureRingHasNoLoneDarkPixels) {
    const IndexedImage picture = makePictureImage();
    const auto at = [&](int x, int y) { return picture.indices[y * picture.width + x]; };
    const auto onRing = [](int index) { return index >= kRingFirst && index <= kRingLast; };
    int lone = 0;
    for (int y = 1; y + 1 < picture.height; ++y)
        for (int x = 1; x + 1 < picture.width; ++x) {
            if (!onRing(at(x, y))) continue;
            bool darkerThanAll = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const int n = at(x + dx, y + dy);
                    darkerThanAll &= onRing(n) && n - at(x, y) >= 8;
                }
            if (darkerThanAll) {
                ++lone;
                ADD_FAILURE() << "a ring pixel 8 or more shades darker than all around it at " << x
                              << "," << y;
            }
        }
    EXPECT_EQ(lone, 0);
}

// A white pixel with a fainter one beside it read as dust over the rays: every
// star is a white core with four bright points, longer on the three large ones.
TEST(AssetMakers, PictureStarsAreCrossesOfBrightPoints) {
    const IndexedImage picture = makePictureImage();
    const auto at = [&](int x, int y) { return picture.indices[y * picture.width + x]; };
    const int moonX = 36, moonY = 36, moonRadius = 13;
    int stars = 0, large = 0;
    for (int y = 2; y + 2 < picture.height; ++y)
        for (int x = 2; x + 2 < picture.width; ++x) {
            const int mx = x - moonX, my = y - moonY;
            if (at(x, y) != kWhite || mx * mx + my * my <= moonRadius * moonRadius) continue;
            ++stars;
            SCOPED_TRACE("star at " + std::to_string(x) + "," + std::to_string(y));
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                EXPECT_GE(at(x + dx, y + dy), kMoonFirst + 11);
            bool long_ = true;
            for (const auto& [dx, dy] : {std::pair{-2, 0}, {2, 0}, {0, -2}, {0, 2}})
                long_ &= at(x + dx, y + dy) >= kMoonFirst + 12 && at(x + dx, y + dy) <= kWhite;
            large += long_;
        }
    EXPECT_EQ(stars, 8);
    EXPECT_EQ(large, 3);
}

// The icon theme's copies, one per size, drawn at that size on a see-through ground.
TEST(AssetMakers, CommittedDesktopIconsAreWhatTheMakerDrawsAtEachSize) {
    for (const int size : kDesktopIconSizes) {
        const std::string file = std::string(DEMO_SOURCE_DIR "/dist/linux/icons/spiralux-") +
                                 std::to_string(size) + ".png";
        SCOPED_TRACE(file);
        const IndexedImage committed = readIndexedPng(file);
        const IndexedImage made = makeDesktopIcon(size);
        EXPECT_EQ(committed.width, size);
        EXPECT_EQ(committed.height, size);
        EXPECT_EQ(committed.indices, made.indices);
        EXPECT_EQ(committed.paletteCount, made.paletteCount);
        EXPECT_EQ(committed.palette, made.palette);
        EXPECT_EQ(committed.transparentIndex, 0);
    }
}

}  // namespace
