// What each target of the scaler holds now (a pixmap of those in rotation,
// a window surface), so that only what changed is drawn into it again: more
// than half of the show's frames repeat the picture before and change one to
// three palette entries, which colour about 5 % of its pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen/picture_scaler.h"

class DrawnPictures {
  public:
    // What a target needs drawn to show a picture: everything, the pixels of
    // some palette indices, or nothing.
    struct Redraw {
        bool everything = true;
        int count = 0;  // else: the indices whose pixel values changed
        std::array<std::uint8_t, PictureScaler::kMostIndices> indices = {};
    };

    // What `target` (an id the caller keeps for each target, never 0) needs
    // to show these palette indices through these pixel values; from now on
    // it is taken to hold them, the caller drawing what this says.
    Redraw redrawFor(std::uint64_t target, const std::vector<std::uint8_t>& pixels,
                     const std::uint32_t pixelValues[256]);

    // No target holds anything known any more: a new geometry, lost contents.
    void forget();

  private:
    struct Drawn {
        std::uint64_t target = 0;  // 0: holds nothing known
        std::uint64_t lastUse = 0;
        std::vector<std::uint8_t> pixels;
        std::array<std::uint32_t, 256> pixelValues = {};
    };
    // Two pixmaps take turns at most; a third target pushes out the oldest.
    std::array<Drawn, 2> drawn_;
    std::uint64_t uses_ = 0;
};
