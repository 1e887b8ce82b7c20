// A target gets drawn only what it does not hold already: everything for a
// new picture, the pixels of the palette entries that changed over a picture
// that stayed, nothing for a repeat; and what is on every target stays what
// drawing each frame afresh gives.
#include "platform/screen/drawn_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen/picture_scaler.h"

namespace {

constexpr int kWidth = 40, kHeight = 30;

std::vector<std::uint8_t> pictureOf(std::uint8_t seed) {
    std::vector<std::uint8_t> pixels(kWidth * kHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return pixels;
}

// The pixel values of a palette with the first `changed` entries moved on.
std::array<std::uint32_t, 256> valuesOf(int changed) {
    std::array<std::uint32_t, 256> values = {};
    for (std::uint32_t i = 0; i < 256; ++i)
        values[i] =
            0xFF000000u | ((i * 0x010203u) ^ (static_cast<int>(i) < changed ? 0x5A5A5Au : 0u));
    return values;
}

std::string redrawText(const DrawnPictures::Redraw& r) {
    if (r.everything) return "everything";
    std::string text = "indices";
    for (int i = 0; i < r.count; ++i) text += " " + std::to_string(r.indices[i]);
    return text;
}

TEST(DrawnPictures, DrawsOnlyWhatTheTargetDoesNotHoldAlready) {
    const std::vector<std::uint8_t> a = pictureOf(1);
    std::vector<std::uint8_t> aLastByte = a;
    aLastByte.back() ^= 1;
    const auto values = valuesOf(0), twoMoved = valuesOf(2), eightMoved = valuesOf(8),
               twelveMoved = valuesOf(12);
    struct Step {
        const char* what;
        std::uint64_t target;
        const std::vector<std::uint8_t>* pixels;
        const std::array<std::uint32_t, 256>* values;
        bool forgetFirst;
        const char* redraw;
    };
    const Step steps[] = {
        {"the first picture into pixmap 1", 1, &a, &values, false, "everything"},
        {"the same picture into pixmap 1", 1, &a, &values, false, "indices"},
        {"the same picture into pixmap 2, which never had it", 2, &a, &values, false, "everything"},
        {"pixmap 1 again: it still holds it", 1, &a, &values, false, "indices"},
        {"two palette entries moved", 1, &a, &twoMoved, false, "indices 0 1"},
        {"pixmap 2 holds the old palette's", 2, &a, &twoMoved, false, "indices 0 1"},
        {"eight moved from there", 2, &a, &eightMoved, false, "indices 2 3 4 5 6 7"},
        {"back to none moved: eight differ", 2, &a, &values, false, "indices 0 1 2 3 4 5 6 7"},
        {"more than eight: everything", 1, &a, &twelveMoved, false, "everything"},
        {"the last byte of the picture changed", 1, &aLastByte, &twelveMoved, false, "everything"},
        {"pixmap 2 holds the old picture", 2, &aLastByte, &values, false, "everything"},
        {"after everything was forgotten", 1, &aLastByte, &twelveMoved, true, "everything"},
        {"and again", 1, &aLastByte, &twelveMoved, false, "indices"},
        {"a new pixmap, 3, pushing out 2, the least recently used", 3, &aLastByte, &twelveMoved,
         false, "everything"},
        {"pixmap 1, used after 2", 1, &aLastByte, &twelveMoved, false, "indices"},
        {"pixmap 2 was forgotten", 2, &aLastByte, &twelveMoved, false, "everything"},
        {"pixmap 3 was pushed out by 2", 3, &aLastByte, &twelveMoved, false, "everything"},
    };
    DrawnPictures drawn;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.forgetFirst) drawn.forget();
        EXPECT_EQ(redrawText(drawn.redrawFor(s.target, *s.pixels, s.values->data())), s.redraw);
    }
}

struct TargetCase {
    int bytes;
    int targetWidth, targetHeight;  // the picture's rectangle
    int pad;                        // bytes after a row: 0 lets 32-bit pixels stream
};

class DrawnPicturesOnTargets : public ::testing::TestWithParam<TargetCase> {};

// Frames with repeats and palette changes handed to two pixmaps taking turns,
// each drawn only as DrawnPictures says: every pixmap, bars included, holds
// exactly what drawing that frame into a black pixmap gives.
TEST_P(DrawnPicturesOnTargets, PixmapsInTurnHoldEveryFrameAsIfDrawnAfresh) {
    const TargetCase c = GetParam();
    constexpr int kX = 3, kY = 2;
    const int pitch = (c.targetWidth + 2 * kX) * c.bytes + c.pad;
    const std::size_t size = static_cast<std::size_t>(pitch) * (c.targetHeight + 2 * kY);
    PictureScaler scaler;
    scaler.setGeometry(kWidth, kHeight, c.targetWidth, c.targetHeight, c.bytes,
                       PictureScaler::Stores::streaming);
    const auto at = [&](std::vector<std::uint8_t>& target) {
        return target.data() + kY * pitch + kX * c.bytes;
    };
    // Picture, palette entries moved: repeats, pictures in turn, a few
    // entries changing over a picture that stays, more than eight at once.
    const std::pair<int, int> frames[] = {{1, 0},  {1, 0}, {1, 0}, {2, 0}, {1, 0}, {2, 0},
                                          {2, 0},  {2, 1}, {2, 3}, {2, 3}, {2, 2}, {2, 12},
                                          {2, 12}, {2, 4}, {3, 4}, {3, 4}, {3, 0}};
    std::vector<std::uint8_t> pixmaps[2] = {std::vector<std::uint8_t>(size, 0x11),
                                            std::vector<std::uint8_t>(size, 0x11)};
    DrawnPictures drawn;
    int everything = 0, some = 0;
    for (std::size_t f = 0; f < std::size(frames); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const auto picture = pictureOf(static_cast<std::uint8_t>(frames[f].first));
        const auto values = valuesOf(frames[f].second);
        std::vector<std::uint8_t>& pixmap = pixmaps[f % 2];
        const DrawnPictures::Redraw redraw = drawn.redrawFor(f % 2 + 1, picture, values.data());
        if (redraw.everything) {
            scaler.draw(picture.data(), kWidth, values.data(), at(pixmap), pitch);
            ++everything;
        } else {
            scaler.drawIndices(picture.data(), kWidth, values.data(), redraw.indices.data(),
                               redraw.count, at(pixmap), pitch);
            some += redraw.count > 0;
        }
        std::vector<std::uint8_t> fresh(size, 0x11);
        scaler.draw(picture.data(), kWidth, values.data(), at(fresh), pitch);
        ASSERT_EQ(pixmap, fresh);
    }
    // Frames 2, 4 and 5 found their pixmap holding them already.
    EXPECT_EQ(everything, 8);  // 0, 1, 3, 6, 14, 15 and 11, 12 (ten and nine entries)
    EXPECT_EQ(some, 6);        // 7, 8, 9, 10, 13 (eight entries), 16
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawnPicturesOnTargets,
                         ::testing::Values(TargetCase{4, 120, 90, 0}, TargetCase{4, 180, 135, 0},
                                           TargetCase{4, 120, 90, 1}, TargetCase{3, 120, 90, 1},
                                           TargetCase{2, 100, 75, 1}, TargetCase{1, 40, 30, 1}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) {
                             return std::to_string(info.param.bytes * 8) + "bit_" +
                                    std::to_string(info.param.targetWidth) + "x" +
                                    std::to_string(info.param.targetHeight) + "_pad" +
                                    std::to_string(info.param.pad);
                         });

}  // namespace
