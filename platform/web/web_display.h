// The display in a web page: the 320x240 picture drawn on the page's canvas
// (the page scales it, crisp, to fit), each flip paced to the browser's
// animation frames and gated by a steady 60 Hz clock, so the show runs at the
// same speed whatever the monitor's refresh rate.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/port/port.h"
#include "platform/screen/own_clock.h"
#include "platform/web/web_window_system.h"

class WebDisplay : public SoftwareDisplay {
  public:
    // A flip waits at most this long past its refresh for an animation frame,
    // which a hidden page never gets.
    static constexpr double kFrameTimeoutMs = 100;

    explicit WebDisplay(WebWindowSystem& windows);
    ~WebDisplay() override;

    // Runs at each refresh a flip waited for, before the flipped picture
    // reaches the canvas.
    std::function<void()> onRefresh;

  protected:
    bool enterMode(const DisplayModeInfo& mode) override;
    void waitForRefresh() override;
    void scanOut(const Picture& picture) override;

  private:
    WebWindowSystem& windows_;
    std::vector<std::uint32_t> rgba_;
    OwnClock<double> ownClockMs_{1000.0 / kShowRate};
};
