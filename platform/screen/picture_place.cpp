/*
 * Fits a picture into an output by integer arithmetic, in 64 bits where two sizes are multiplied,
 * and centres the result.
 */
#include "platform/screen/picture_place.h"

#include <algorithm>
#include <cstdint>

std::optional<PictureScale> pictureScaleNamed(std::string_view name) {
    if (name == "integer") return PictureScale::integer;
    if (name == "fill") return PictureScale::fill;
    return std::nullopt;
}

PictureRect placePicture(int outputWidth, int outputHeight, int width, int height,
                         PictureScale scale) {
    if (outputWidth <= 0 || outputHeight <= 0 || width <= 0 || height <= 0) return {};
    int w = 0, h = 0;
    // 0 when the picture is larger than the output either way, which sends the integer scale to
    // the shrinking branches too.
    const int whole = std::min(outputWidth / width, outputHeight / height);
    if (scale == PictureScale::integer && whole >= 1) {
        w = width * whole;
        h = height * whole;
    } else if (std::int64_t(outputWidth) * height <= std::int64_t(outputHeight) * width) {
        // The width decides; the height follows in the picture's shape, rounded down.
        w = outputWidth;
        h = static_cast<int>(std::int64_t(outputWidth) * height / width);
    } else {
        h = outputHeight;
        // 640x480 filling 1366x768: w is 768 * 640 / 480 = 1024, so x becomes 171.
        w = static_cast<int>(std::int64_t(outputHeight) * width / height);
    }
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}
