/*
 * Each hook, when set, gets the count so far; counting goes on without it.
 */
#include "platform/offline/offline_display.h"

void OfflineDisplay::waitForRefresh() {
    if (onRefresh) onRefresh(refreshes_);
    ++refreshes_;
}

void OfflineDisplay::scanOut(const Picture& picture) {
    if (onFrame) onFrame(framesShown_, picture);
    ++framesShown_;
}
