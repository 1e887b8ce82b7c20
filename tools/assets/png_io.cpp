/*
 * Converts between an IndexedImage in memory and an 8-bit palette PNG on disk through libpng.
 * Reading takes the whole picture in one call, then copies out pixels, palette and the first fully
 * clear entry. The path form of writing opens a temporary file, hands it to the stream form, and
 * renames it only once both the write and the close succeeded. libpng reports errors by jumping
 * back to a setjmp point, so each function sets one before its first read or write. On the writing
 * side errno carries the reason from the failing call to the thrown message, so cleanup calls must
 * not disturb it.
 */
#include "tools/assets/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw std::runtime_error(path + ": " + why);
}

// As fail, with errno's reason when there is one.
[[noreturn]] void failWithReason(const std::string& path, const std::string& why) {
    // Copied first, because building the message strings may itself change errno.
    const int error = errno;
    fail(path, error ? why + " (" + std::strerror(error) + ")" : why);
}

// libpng's errors end in the jump set before the call, without a word on stderr.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

}  // namespace

IndexedImage readIndexedPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) fail(path, "cannot open");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    IndexedImage image;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fail(path, "not a readable PNG");
    }
    png_init_io(png, file.get());
    // Packing unpacks 1, 2 and 4-bit pixels to one index per byte, which the copy loop below
    // relies on.
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        fail(path, "not an indexed PNG");
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_bytepp rows = png_get_rows(png, info);
    // The cast comes before the multiplication so that a large picture's size is not computed in
    // int.
    image.indices.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.indices[static_cast<std::size_t>(y) * image.width + x] = rows[y][x];
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    image.paletteCount = count;
    for (int i = 0; i < count; ++i) {
        image.palette[3 * i] = colours[i].red;
        image.palette[3 * i + 1] = colours[i].green;
        image.palette[3 * i + 2] = colours[i].blue;
    }
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) & PNG_INFO_tRNS) {
        // Stops at the first entry with alpha 0; partly clear entries are not recorded, and
        // without a match the index stays -1.
        for (int i = 0; i < alphaCount && image.transparentIndex < 0; ++i)
            if (alpha[i] == 0) image.transparentIndex = i;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

bool writeIndexedPng(std::FILE* file, const IndexedImage& image) {
    // libpng reports a failed write by a jump back here; errno still holds the
    // reason the write gave, which the caller reports.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        // Destroying the write struct may change errno, so the write's own reason is put back
        // afterwards.
        const int error = errno;
        png_destroy_write_struct(&png, &info);
        errno = error;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    // The palette count must not exceed 256, the size of this array and of the image's palette.
    for (int i = 0; i < image.paletteCount; ++i)
        colours[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
    png_set_PLTE(png, info, colours, image.paletteCount);
    if (image.transparentIndex >= 0) {
        // Entries before the see-through one stay opaque; those after it need no alpha.
        png_byte alpha[256];
        // With index 2 the table is 255, 255, 0 and three entries are stored.
        for (int i = 0; i < image.transparentIndex; ++i) alpha[i] = 255;
        alpha[image.transparentIndex] = 0;
        png_set_tRNS(png, info, alpha, image.transparentIndex + 1, nullptr);
    }
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.indices.data() + static_cast<std::size_t>(y) * image.width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Flushing pushes out what stdio still buffers, so a full disk shows up here as false. The
    // file stays open for the caller to close.
    return std::fflush(file) == 0 && !std::ferror(file);
}

void writeIndexedPng(const std::string& path, const IndexedImage& image) {
    // Kept beside the target, so that the rename stays within one directory.
    const std::string temporary = path + ".partial";
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) failWithReason(path, "cannot create");
    // Cleared again so that a value left by a successful open is not reported as the write's
    // reason.
    errno = 0;
    bool written = writeIndexedPng(file, image);
    const int error = errno;
    // The close runs whether or not the write succeeded. Its errno is kept only when it is the
    // first failure; otherwise the write's is restored.
    if (std::fclose(file) != 0 && written)
        written = false;
    else
        errno = error;
    if (written) {
        errno = 0;
        if (std::rename(temporary.c_str(), path.c_str()) == 0) return;
    }
    // Removing the temporary file may overwrite errno, so the reason is held across it.
    const int reason = errno;
    std::remove(temporary.c_str());
    errno = reason;
    failWithReason(path, "cannot write");
}
