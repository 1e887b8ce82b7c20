#include "platform/sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

constexpr auto kRefreshPeriod = std::chrono::nanoseconds(1'000'000'000 / SdlDisplay::kRefreshRate);

// The largest 4:3 rectangle that fits the output, centred; a whole-number
// scale of the picture when that loses little of the screen, so every
// picture pixel is the same size.
SDL_Rect fitPicture(int outputWidth, int outputHeight, int width, int height) {
    const double fitted = std::min(double(outputWidth) / width, double(outputHeight) / height);
    double scale = fitted;
    if (std::floor(fitted) >= 1 && std::floor(fitted) >= 0.9 * fitted) scale = std::floor(fitted);
    const int w = static_cast<int>(width * scale), h = static_cast<int>(height * scale);
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

}  // namespace

SdlDisplay::SdlDisplay(SdlWindowSystem& windows) : windows_(windows) {
    windows_.whileIdle = [this] { flushScanOut(); };
}

SdlDisplay::~SdlDisplay() {
    windows_.whileIdle = nullptr;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

HRESULT SdlDisplay::directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) {
    if (!startSdlVideo()) return DDERR_NODIRECTDRAWHW;
    return SoftwareDisplay::directDrawCreateEx(driver, directDraw, iid, outer);
}

bool SdlDisplay::enterMode(const DisplayModeInfo& mode) {
    SDL_Window* window = windows_.sdlWindow(cooperativeWindow());
    if (!window || mode.bitsPerPixel != 8) return false;
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!renderer_) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // No vsync: the refresh is kept on our own clock, whatever the monitor runs at.
        renderer_ = SDL_CreateRenderer(window, -1, 0);
        if (!renderer_) return false;
    }
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 static_cast<int>(mode.width), static_cast<int>(mode.height));
    return texture_ != nullptr;
}

void SdlDisplay::waitForRefresh() {
    const Clock::time_point now = Clock::now();
    if (!clockStarted_ || now > nextRefresh_ + kRefreshPeriod) {
        // First flip, or we fell more than a refresh behind: take the next
        // refresh from now rather than racing to catch up.
        nextRefresh_ = now + kRefreshPeriod;
        clockStarted_ = true;
    } else {
        nextRefresh_ += kRefreshPeriod;
    }
    std::this_thread::sleep_until(nextRefresh_);
}

void SdlDisplay::scanOut(const Picture& picture) {
    if (!renderer_ || !texture_) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        Uint32 colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | (Uint32(picture.palette[i].peRed) << 16) |
                         (Uint32(picture.palette[i].peGreen) << 8) | picture.palette[i].peBlue;
        for (DWORD y = 0; y < picture.height; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
            const std::uint8_t* source = picture.pixels.data() + y * picture.width;
            for (DWORD x = 0; x < picture.width; ++x) row[x] = colours[source[x]];
        }
        SDL_UnlockTexture(texture_);
    }
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const SDL_Rect target = fitPicture(outputWidth, outputHeight, static_cast<int>(picture.width),
                                       static_cast<int>(picture.height));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}
