// Where the picture goes on screens of the common sizes, by either scale, and
// what the viewer then sees on the most common one.
#include "platform/screen/picture_place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/picture_scaler.h"

namespace {

TEST(PicturePlace, WholeMultipleByDefaultOrTheLargestFourThreeRectangleCentred) {
    struct Case {
        int screenWidth, screenHeight;
        PictureRect integer, fill;
    };
    const Case cases[] = {
        {1920, 1080, {320, 60, 1280, 960}, {240, 0, 1440, 1080}},  // 4x, not 4.5x
        {1024, 768, {32, 24, 960, 720}, {0, 0, 1024, 768}},        // 3x, not 3.2x
        {1280, 1024, {0, 32, 1280, 960}, {0, 32, 1280, 960}},      // exactly 4 across
        {800, 600, {80, 60, 640, 480}, {0, 0, 800, 600}},          // 2x, not 2.5x
        {1366, 768, {203, 24, 960, 720}, {171, 0, 1024, 768}},     // height decides
        {2560, 1440, {320, 0, 1920, 1440}, {320, 0, 1920, 1440}},  // exactly 6 down
        {3840, 2160, {480, 0, 2880, 2160}, {480, 0, 2880, 2160}},  // exactly 9 down
        {639, 1200, {159, 480, 320, 240}, {0, 360, 639, 479}},     // width decides
        {320, 240, {0, 0, 320, 240}, {0, 0, 320, 240}},            // the picture's own size
        {300, 200, {17, 0, 266, 200}, {17, 0, 266, 200}},          // smaller: shrunk to fit
        {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},                        // a minimised window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        EXPECT_EQ(placePicture(c.screenWidth, c.screenHeight, 320, 240, PictureScale::integer),
                  c.integer);
        EXPECT_EQ(placePicture(c.screenWidth, c.screenHeight, 320, 240, PictureScale::fill),
                  c.fill);
    }
}

TEST(PicturePlace, CommandLinesNameTheScalesIntegerAndFill) {
    EXPECT_EQ(pictureScaleNamed("integer"), PictureScale::integer);
    EXPECT_EQ(pictureScaleNamed("fill"), PictureScale::fill);
    for (const char* wrong : {"", "Integer", "fit", "stretch", "4"})
        EXPECT_FALSE(pictureScaleNamed(wrong).has_value()) << wrong;
}

// Full screen at 1920x1080 by default: the picture 1280x960 between black
// bars, every picture pixel a block of 4x4 screen pixels of its colour.
TEST(PicturePlace, OnA1920x1080ScreenEveryPicturePixelIsAFourByFourBlock) {
    constexpr int kWidth = 1920, kHeight = 1080;
    const PictureRect rect = placePicture(kWidth, kHeight, 320, 240, PictureScale::integer);
    std::vector<std::uint8_t> picture(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = static_cast<std::uint8_t>(x * 7 + y);
    std::uint32_t values[256];
    for (std::uint32_t i = 0; i < 256; ++i) values[i] = 0xFF000000u | (i << 8) | (255 - i);
    std::vector<std::uint32_t> screen(kWidth * kHeight, 0);
    PictureScaler scaler;
    scaler.setGeometry(320, 240, rect.width, rect.height, 4);
    scaler.draw(picture.data(), 320, values,
                reinterpret_cast<std::uint8_t*>(screen.data() + rect.y * kWidth + rect.x),
                kWidth * 4);
    long wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 320 && x < 1600 && y >= 60 && y < 1020;
            const std::uint32_t expected =
                inside ? values[picture[(y - 60) / 4 * 320 + (x - 320) / 4]] : 0;
            wrong += screen[y * kWidth + x] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
