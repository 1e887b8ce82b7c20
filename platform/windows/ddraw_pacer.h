// The DirectDraw way's pacing on Windows (FlipPacing's choice, carried out):
// waits for the vertical blank or for the next tick of a steady 60 Hz clock
// after each flip where Flip itself does not wait. One debugger line says
// which, once chosen.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/api/flip_pacer.h"
#include "platform/screen/own_clock.h"
#include "platform/windows/flip_pacing.h"

class DirectDrawPacer : public FlipPacer {
  public:
    ~DirectDrawPacer() override;
    void flipped(IDirectDraw7* directDraw) override;
    FlipPacing::Way way() const { return pacing_.way(); }

  private:
    void waitUntil(std::int64_t ns);

    FlipPacing pacing_;
    OwnClock<std::int64_t> clock_{1'000'000'000 / kShowRate};
    bool timerPeriodSet_ = false;
};
