// What follows each flip of DirectDraw's chain: where Flip returns at once
// (some drivers, Wine), something must hold the show to the display's rate.
#pragma once

#include "platform/api/ddraw_api.h"

class FlipPacer {
  public:
    virtual ~FlipPacer() = default;
    // A frame was flipped on `directDraw`; returns when the next may be drawn.
    virtual void flipped(IDirectDraw7* directDraw) = 0;
};

// The pacer the display device calls after every flip from now on; null for none.
void installFlipPacer(FlipPacer* pacer);
FlipPacer* installedFlipPacer();
