// Where the 4:3 picture goes on a screen or window of any size, and how large:
// the one rule every way of showing the picture follows (the desktop programs'
// windows and full screens, the page, the capture tool's video).
#pragma once

#include <optional>
#include <string_view>

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

// integer: the largest whole multiple of the picture that fits, so that every
// picture pixel is a square of the same size (4x4 on a 1920x1080 screen);
// fill: the largest rectangle of the picture's own shape, pixels of uneven size.
enum class PictureScale { integer, fill };

// "integer" or "fill", as the command lines spell them; nothing for any other word.
std::optional<PictureScale> pictureScaleNamed(std::string_view name);

// The picture's rectangle on the output, centred, black bars around it. An
// output smaller than the picture gets it shrunk to fit, whatever the scale.
PictureRect placePicture(int outputWidth, int outputHeight, int width, int height,
                         PictureScale scale);
