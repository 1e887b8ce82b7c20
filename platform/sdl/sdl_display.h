// The display on SDL2: the 320x240 picture scaled to fill the window at 4:3,
// crisp pixels, with a steady 60 Hz refresh kept on the clock, so the show
// runs at the same speed on every machine and monitor.
//
// The picture goes straight into the window's own pixels, turned into the
// screen's pixel format and scaled here; where a window cannot give its
// pixels (some Wayland compositors), an SDL renderer takes the picture instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/display_system.h"
#include "platform/picture_scaler.h"
#include "platform/sdl/sdl_window_system.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

class SdlDisplay : public SoftwareDisplay {
  public:
    static constexpr int kRefreshRate = 60;

    enum class Path { undecided, windowSurface, renderer };

    explicit SdlDisplay(SdlWindowSystem& windows);
    ~SdlDisplay() override;

    HRESULT directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) override;

    Path path() const { return path_; }

  protected:
    bool enterMode(const DisplayModeInfo& mode) override;
    void waitForRefresh() override;
    void scanOut(const Picture& picture) override;

  private:
    using Clock = std::chrono::steady_clock;

    bool startRenderer(SDL_Window* window, const DisplayModeInfo& mode);
    void scanOutToSurface(SDL_Window* window, const Picture& picture);
    void scanOutToRenderer(const Picture& picture);
    void describePath(SDL_Window* window, const std::string& why);

    SdlWindowSystem& windows_;
    Path path_ = Path::undecided;

    // The window surface and what was worked out for it.
    SDL_Surface* surface_ = nullptr;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    std::uint32_t surfaceFormat_ = 0;
    bool surfaceStale_ = true;
    PictureRect pictureRect_;
    PictureScaler scaler_;
    PALETTEENTRY mappedPalette_[256] = {};
    std::uint32_t pixelValues_[256] = {};

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;

    Clock::time_point nextRefresh_;
    bool clockStarted_ = false;
};
