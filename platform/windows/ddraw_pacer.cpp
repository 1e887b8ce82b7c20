/*
 * After each flip, carries out the wait that FlipPacing's present way calls for. While the way is
 * still being learnt or tried it also hands over the time, so the flips themselves bring about the
 * choice.
 */
#include "platform/windows/ddraw_pacer.h"

#include <mmsystem.h>

#include "platform/windows/performance_counter.h"

namespace {

std::int64_t counterNs() {
    return performanceCounterIn(1'000'000'000);
}

}  // namespace

DirectDrawPacer::~DirectDrawPacer() {
    if (timerPeriodSet_) timeEndPeriod(1);
}

void DirectDrawPacer::flipped(IDirectDraw7* directDraw) {
    const FlipPacing::Way before = pacing_.way();
    switch (before) {
        case FlipPacing::Way::learning:
            pacing_.flipped(counterNs());
            break;
        case FlipPacing::Way::trying:
            directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
            pacing_.waitedForVerticalBlank(counterNs());
            break;
        case FlipPacing::Way::verticalBlank:
            directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
            break;
        case FlipPacing::Way::ownClock:
            waitUntil(clock_.nextTick(counterNs()));
            break;
        case FlipPacing::Way::flipWaits:
            break;
    }
    // The call above may have changed the way; the new one takes effect from the next flip. A
    // change to trying goes unreported, as nothing is chosen yet.
    const FlipPacing::Way after = pacing_.way();
    if (after != before && after != FlipPacing::Way::trying)
        OutputDebugStringA(pacing_.description().c_str());
}

void DirectDrawPacer::waitUntil(std::int64_t ns) {
    // Sleep in whole milliseconds with the timer at its finest, the last one spun away.
    if (!timerPeriodSet_) timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    for (std::int64_t left = ns - counterNs(); left > 0; left = ns - counterNs()) {
        // With 5.2 ms left this sleeps 4 ms, then looks again; under 2 ms the division gives 0,
        // which only yields.
        if (left > 1'500'000)
            Sleep(static_cast<DWORD>((left - 1'000'000) / 1'000'000));
        else
            Sleep(0);
    }
}
