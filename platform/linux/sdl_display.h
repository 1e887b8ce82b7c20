// The display on SDL2: the 320x240 picture at the largest whole multiple that
// fits the window, or filling it at 4:3 when asked (picture_place.h); each
// frame on the display's own refresh where the display says when its
// refreshes come (refresh_pacing.h), on a steady 60 Hz clock of its own where
// it does not.
//
// On X11 the picture is drawn here, in the screen's pixel format, into
// shared-memory pixmaps that the Present extension puts on a named refresh
// (x11_present.h); where the server offers no Present, into the window's own
// pixels. Where a window cannot give its pixels (Wayland), an SDL renderer
// takes the picture instead, waiting for the compositor's refresh.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/sdl_window_system.h"
#include "platform/linux/x11_present.h"
#include "platform/port/port.h"
#include "platform/screen/drawn_pictures.h"
#include "platform/screen/own_clock.h"
#include "platform/screen/picture_place.h"
#include "platform/screen/picture_scaler.h"
#include "platform/screen/refresh_pacing.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

class SdlDisplay : public SoftwareDisplay {
  public:
    enum class Path { undecided, windowSurface, renderer, present };
    // How frames meet the refreshes: on the show's own clock; on the
    // display's refreshes while their rate is being learnt; on them as
    // `choice()` says.
    enum class Pacing { ownClock, learning, display };

    explicit SdlDisplay(SdlWindowSystem& windows);
    ~SdlDisplay() override;

    HRESULT directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) override;

    // How the picture is scaled into the window: takes effect with the next frame.
    void setScale(PictureScale scale);

    Path path() const { return path_; }
    Pacing pacing() const { return pacing_; }
    const PacingChoice& choice() const { return choice_; }

  protected:
    bool enterMode(const DisplayModeInfo& mode) override;
    void waitForRefresh() override;
    void scanOut(const Picture& picture) override;
    // The wait for a refresh has ended: on the own clock in waitForRefresh,
    // following the display once the picture handed over is on screen.
    virtual void refreshed() {}

  private:
    using Clock = std::chrono::steady_clock;

    bool startRenderer(SDL_Window* window, const DisplayModeInfo& mode, bool vsync);
    bool startPresent(SDL_Window* window, std::string& why);
    void scanOutToSurface(SDL_Window* window, const Picture& picture);
    void scanOutToRenderer(const Picture& picture);
    void drawToRenderer(const Picture& picture);
    // Draws into a target (kept apart by its id) what it does not hold yet of the picture.
    void drawChanges(std::uint64_t targetId, const Picture& picture, std::uint8_t* target,
                     int pitch);
    // False when the X server did not show the picture in time.
    bool scanOutToPresent(const Picture& picture);
    void describePath(SDL_Window* window, const std::string& why);
    // A refresh the display stamped: learnt from, or the schedule moved on.
    void refreshSeen(const RefreshStamp& stamp, std::uint64_t target, bool skipped);
    void decidePacing();
    // Sleeps until the next tick of the show's own 60 Hz clock.
    void waitOnOwnClock();
    // From now on the window surface (or the renderer without vsync) on the own clock.
    void fallBackToOwnClock(std::string why);
    std::string pacingPath() const;

    SdlWindowSystem& windows_;
    Path path_ = Path::undecided;

    // The window surface and what was worked out for it.
    SDL_Surface* surface_ = nullptr;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    std::uint32_t surfaceFormat_ = 0;
    bool surfaceStale_ = true;
    PictureScale scale_ = PictureScale::integer;
    PictureRect pictureRect_;
    PictureScaler scaler_;
    DrawnPictures drawn_;
    PALETTEENTRY mappedPalette_[256] = {};
    std::uint32_t pixelValues_[256] = {};

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool vsync_ = false;

    std::unique_ptr<X11Present> present_;
    bool presentStale_ = true;

    Pacing pacing_ = Pacing::ownClock;
    PacingChoice choice_;
    std::vector<RefreshStamp> stamps_;
    std::uint64_t refreshesSeen_ = 0;
    RefreshSchedule schedule_;
    // The renderer's refreshes, counted by its presents.
    std::uint64_t rendererRefreshes_ = 0;
    // DEMO_PRESENT_LOG: one line per refresh the display stamped.
    std::FILE* presentLog_ = nullptr;

    OwnClock<Clock::time_point, std::chrono::nanoseconds> ownClock_{
        std::chrono::nanoseconds(1'000'000'000 / kShowRate)};
};
