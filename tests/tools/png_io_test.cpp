// The PNG writer says why a write failed, in the system's words.
#include "tools/assets/png_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

IndexedImage smallImage() {
    IndexedImage image;
    image.width = 64;
    image.height = 64;
    image.indices.assign(64 * 64, 0);
    for (std::size_t i = 0; i < image.indices.size(); ++i)
        image.indices[i] = static_cast<std::uint8_t>(i * 7);
    return image;
}

TEST(PngWriter, AFailedWriteGivesTheSystemsReason) {
    // An open file on a full device: false, with errno saying so.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    errno = 0;
    EXPECT_FALSE(writeIndexedPng(full, smallImage()));
    EXPECT_EQ(errno, ENOSPC);
    std::fclose(full);

    // A path: the message names the file and the reason.
    try {
        writeIndexedPng("/nonexistent/frame.png", smallImage());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "/nonexistent/frame.png: cannot create (No such file or directory)");
    }
}

}  // namespace
