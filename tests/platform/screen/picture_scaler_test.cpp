#include "platform/screen/picture_place.h"
#include "platform/screen/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads target pixel (x, y) of a target with pixels of `bytes` bytes.
std::uint32_t pixelAt(const std::vector<std::uint8_t>& target, int pitch, int bytes, int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value, target.data() + y * pitch + x * bytes, static_cast<std::size_t>(bytes));
    return value;
}

// Pixel values a screen might use: distinct for every index, and with every
// byte of a pixel different, so a byte written out of order shows.
std::vector<std::uint32_t> screenValues(int bytes) {
    std::vector<std::uint32_t> values(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t full = 0xC0000000u | (i << 16) | ((255 - i) << 8) | i;
        values[i] = bytes == 4 ? full : full & ((1u << (8 * bytes)) - 1);
        if (bytes == 2) values[i] = (i << 8) | (255 - i);
    }
    return values;
}

struct ScaleCase {
    int bytes;
    int sourceWidth, sourceHeight;
    int targetWidth, targetHeight;
};

std::string nameOf(const ScaleCase& c) {
    return std::to_string(c.bytes * 8) + "bit_" + std::to_string(c.sourceWidth) + "x" +
           std::to_string(c.sourceHeight) + "_to_" + std::to_string(c.targetWidth) + "x" +
           std::to_string(c.targetHeight);
}

class PictureScalerTest : public ::testing::TestWithParam<ScaleCase> {};

// Every target pixel shows the screen value of one source pixel; along each
// row and column the source positions never go back, every source pixel is
// shown, and each covers the scale rounded down or up, never anything else.
// Bytes around the rectangle are left as they were.
TEST_P(PictureScalerTest, EverySourcePixelCoversItsShareOfTheRectangleInOrder) {
    const ScaleCase c = GetParam();
    // Each source pixel a palette index of its own (the sources are small).
    std::vector<std::uint8_t> source(static_cast<std::size_t>(c.sourceWidth * c.sourceHeight));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i + 7);
    const std::vector<std::uint32_t> values = screenValues(c.bytes);
    std::vector<int> indexOfValue(c.bytes == 4 ? 0 : (1 << (8 * c.bytes)), -1);

    constexpr int kMargin = 2;  // untouched pixels left, right, above and below
    const int pitch = (c.targetWidth + 2 * kMargin) * c.bytes + 3;
    std::vector<std::uint8_t> target(
        static_cast<std::size_t>(pitch * (c.targetHeight + 2 * kMargin)), 0xA5);
    PictureScaler scaler;
    scaler.setGeometry(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight, c.bytes);
    scaler.draw(source.data(), c.sourceWidth, values.data(),
                target.data() + kMargin * pitch + kMargin * c.bytes, pitch);

    // Which source pixel every target pixel shows.
    std::vector<int> shownX(static_cast<std::size_t>(c.targetWidth * c.targetHeight));
    std::vector<int> shownY(shownX.size());
    for (int y = 0; y < c.targetHeight; ++y)
        for (int x = 0; x < c.targetWidth; ++x) {
            const std::uint32_t value = pixelAt(target, pitch, c.bytes, x + kMargin, y + kMargin);
            int index = -1;
            for (int i = 0; i < 256; ++i)
                if (values[static_cast<std::size_t>(i)] == value) index = i;
            ASSERT_GE(index, 7) << "pixel " << x << "," << y << " holds " << std::hex << value;
            shownX[static_cast<std::size_t>(y * c.targetWidth + x)] = (index - 7) % c.sourceWidth;
            shownY[static_cast<std::size_t>(y * c.targetWidth + x)] = (index - 7) / c.sourceWidth;
        }
    const auto checkRuns = [](const std::vector<int>& shown, int count, int sourceCount,
                              const std::string& what) {
        const int low = count / sourceCount, high = (count + sourceCount - 1) / sourceCount;
        std::vector<int> runs(static_cast<std::size_t>(sourceCount), 0);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                ASSERT_TRUE(shown[static_cast<std::size_t>(i)] ==
                                shown[static_cast<std::size_t>(i - 1)] ||
                            shown[static_cast<std::size_t>(i)] ==
                                shown[static_cast<std::size_t>(i - 1)] + 1)
                    << what << " at " << i;
            }
            ++runs[static_cast<std::size_t>(shown[static_cast<std::size_t>(i)])];
        }
        EXPECT_EQ(shown[0], 0) << what;
        for (int s = 0; s < sourceCount; ++s) {
            EXPECT_GE(runs[static_cast<std::size_t>(s)], low) << what << " source " << s;
            EXPECT_LE(runs[static_cast<std::size_t>(s)], high) << what << " source " << s;
        }
    };
    for (int y = 0; y < c.targetHeight; ++y) {
        std::vector<int> row(shownX.begin() + y * c.targetWidth,
                             shownX.begin() + (y + 1) * c.targetWidth);
        checkRuns(row, c.targetWidth, c.sourceWidth, "row " + std::to_string(y));
    }
    for (int x = 0; x < c.targetWidth; ++x) {
        std::vector<int> column;
        for (int y = 0; y < c.targetHeight; ++y)
            column.push_back(shownY[static_cast<std::size_t>(y * c.targetWidth + x)]);
        checkRuns(column, c.targetHeight, c.sourceHeight, "column " + std::to_string(x));
    }
    // Every byte outside the rectangle, the pitch's spare bytes included.
    for (int y = 0; y < c.targetHeight + 2 * kMargin; ++y)
        for (int b = 0; b < pitch; ++b) {
            const bool inside = y >= kMargin && y < kMargin + c.targetHeight &&
                                b >= kMargin * c.bytes && b < (kMargin + c.targetWidth) * c.bytes;
            if (!inside) {
                ASSERT_EQ(target[static_cast<std::size_t>(y * pitch + b)], 0xA5) << y << "," << b;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(ScreenFormatsAndScales, PictureScalerTest,
                         ::testing::Values(ScaleCase{4, 5, 4, 5, 4}, ScaleCase{4, 5, 4, 15, 12},
                                           ScaleCase{4, 5, 4, 22, 18}, ScaleCase{4, 5, 4, 7, 6},
                                           ScaleCase{4, 8, 6, 36, 27}, ScaleCase{2, 5, 4, 15, 12},
                                           ScaleCase{2, 5, 4, 22, 18}, ScaleCase{3, 5, 4, 15, 12},
                                           ScaleCase{3, 5, 4, 22, 18}, ScaleCase{1, 5, 4, 10, 8},
                                           ScaleCase{1, 5, 4, 13, 9}, ScaleCase{4, 8, 6, 56, 42}),
                         [](const auto& info) { return nameOf(info.param); });

// The show's own sizes, 320x240 at 3 (960x720) and at 4.5 (1440x1080), against
// the plain rule: target pixel (x, y) shows source pixel (x * 320 / w, y * 240 / h).
TEST(PictureScaler, ShowSizedPictureMatchesThePlainNearestNeighbourRule) {
    std::vector<std::uint8_t> source(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            source[static_cast<std::size_t>(y * 320 + x)] =
                static_cast<std::uint8_t>(x * 7 + y * 13);
    for (const int bytes : {4, 3, 2})
        for (const PictureRect rect :
             {PictureRect{0, 0, 960, 720}, PictureRect{0, 0, 1440, 1080}}) {
            const std::vector<std::uint32_t> values = screenValues(bytes);
            const int pitch = rect.width * bytes;
            std::vector<std::uint8_t> target(static_cast<std::size_t>(pitch * rect.height));
            PictureScaler scaler;
            scaler.setGeometry(320, 240, rect.width, rect.height, bytes);
            scaler.draw(source.data(), 320, values.data(), target.data(), pitch);
            int wrong = 0;
            for (int y = 0; y < rect.height; ++y)
                for (int x = 0; x < rect.width; ++x) {
                    const std::uint8_t index = source[static_cast<std::size_t>(
                        y * 240 / rect.height * 320 + x * 320 / rect.width)];
                    wrong += pixelAt(target, pitch, bytes, x, y) != values[index];
                }
            EXPECT_EQ(wrong, 0) << bytes * 8 << " bits, " << rect.width << "x" << rect.height;
        }
}

}  // namespace
