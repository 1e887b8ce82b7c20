// The display on SDL2: the 320x240 picture scaled to fill the desktop at 4:3,
// crisp pixels, with a steady 60 Hz refresh kept on the clock, so the show
// runs at the same speed on every machine and monitor.
#pragma once

#include <chrono>
#include <vector>

#include "platform/display_system.h"
#include "platform/sdl/sdl_window_system.h"

struct SDL_Renderer;
struct SDL_Texture;

class SdlDisplay : public SoftwareDisplay {
  public:
    static constexpr int kRefreshRate = 60;

    explicit SdlDisplay(SdlWindowSystem& windows);
    ~SdlDisplay() override;

    HRESULT directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) override;

  protected:
    bool enterMode(const DisplayModeInfo& mode) override;
    void waitForRefresh() override;
    void scanOut(const Picture& picture) override;

  private:
    using Clock = std::chrono::steady_clock;

    SdlWindowSystem& windows_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Clock::time_point nextRefresh_;
    bool clockStarted_ = false;
};
