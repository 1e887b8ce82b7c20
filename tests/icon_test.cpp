/*
 * Draws the icon afresh and compares its size, pixels and palette with the committed PNG, so a
 * change to the drawing needs a new file too.
 */
#include <gtest/gtest.h>

#include "tools/icon_art.h"

TEST(IconAsset, CommittedIconIsWhatTheMakerDraws) {
    const IndexedImage committed = readIndexedPng(DEMO_SOURCE_DIR "/data/icon.png");
    const IndexedImage made = makeIcon();
    EXPECT_EQ(committed.width, made.width);
    EXPECT_EQ(committed.height, made.height);
    EXPECT_EQ(committed.indices, made.indices);
    EXPECT_EQ(committed.paletteCount, made.paletteCount);
    EXPECT_EQ(committed.palette, made.palette);
}
