/*
 * Counts refreshes and flips without waiting, handing each to its callback if set.
 */
#include "platform/offline/offline_display.h"

void OfflineDisplay::waitForRefresh() {
    if (onRefresh) onRefresh(refreshes_);
    ++refreshes_;
}

void OfflineDisplay::scanOut(const Picture& picture) {
    // Pixels kept since a palette change may still differ from the last frame's.
    repeatsLastFrame_ = framesShown_ > 0 && picture.pixelsKept && !pixelsChangedBetweenFrames_;
    pixelsChangedBetweenFrames_ = false;
    if (onFrame) onFrame(framesShown_, picture);
    ++framesShown_;
}

void OfflineDisplay::showPaletteChange(const Picture& picture) {
    if (!picture.pixelsKept) pixelsChangedBetweenFrames_ = true;
}
