/*
 * Compares the picture wanted on a target with the one recorded for it, answers with what to
 * redraw, and records the new picture at once, so the caller must carry out each answer or call
 * forget.
 */
#include "platform/screen/drawn_pictures.h"

#include <algorithm>
#include <cstring>

DrawnPictures::Redraw DrawnPictures::redrawFor(std::uint64_t target,
                                               const std::vector<std::uint8_t>& pixels,
                                               const std::uint32_t pixelValues[256]) {
    auto it = std::find_if(drawn_.begin(), drawn_.end(),
                           [target](const Drawn& d) { return d.target == target; });
    if (it == drawn_.end())
        it = std::min_element(drawn_.begin(), drawn_.end(),
                              [](const Drawn& a, const Drawn& b) { return a.lastUse < b.lastUse; });
    Drawn& d = *it;
    d.lastUse = ++uses_;
    Redraw redraw;
    if (d.target == target && d.pixels == pixels) {
        redraw.everything = false;
        for (int i = 0; i < 256 && !redraw.everything; ++i) {
            if (d.pixelValues[i] == pixelValues[i]) continue;
            // A ninth changed index has no room: the flag flips, which also ends the loop.
            if (redraw.count == PictureScaler::kMostIndices)
                redraw.everything = true;
            else
                redraw.indices[redraw.count++] = static_cast<std::uint8_t>(i);
        }
    } else {
        d.target = target;
        d.pixels = pixels;
    }
    std::memcpy(d.pixelValues.data(), pixelValues, sizeof(d.pixelValues));
    return redraw;
}

void DrawnPictures::forget() {
    // Target 0 matches no caller's id, so the next request for each target gets a full redraw.
    for (Drawn& d : drawn_) d.target = 0;
}
