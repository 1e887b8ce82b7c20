// The committed pictures are exactly what their makers in tools/assets/ draw, so
// an asset is never changed by hand without its maker.
#include <gtest/gtest.h>

#include <string>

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
