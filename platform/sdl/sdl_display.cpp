/*
 * Shows 8-bit pictures in an SDL window, either by scaling them into the window surface or through
 * an SDL renderer and a streaming texture. The first successful enterMode settles path_, and later
 * mode switches keep to it. From then on the base class calls waitForRefresh during a flip and
 * scanOut once the picture is due. surfaceStale_ ties the parts together: the redraw hook, a mode
 * switch or a failed update sets it, and the next scan-out to the surface works everything out
 * afresh.
 */
#include "platform/sdl/sdl_display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Integer division: 1,000,000,000 / 60 gives 16,666,666 ns, less than a nanosecond short of the
// true period.
constexpr auto kRefreshPeriod = std::chrono::nanoseconds(1'000'000'000 / SdlDisplay::kRefreshRate);

// Set to anything but empty or 0, this environment variable sends the picture
// through an SDL renderer even where the window surface would do.
constexpr const char* kRendererVariable = "DEMO_DISPLAY_RENDERER";

bool rendererAskedFor() {
    const char* value = std::getenv(kRendererVariable);
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

SdlDisplay::SdlDisplay(SdlWindowSystem& windows) : windows_(windows) {
    windows_.whileIdle = [this] { flushScanOut(); };
    // Only marks the surface; the next scan-out repaints the bars and sends the whole window.
    windows_.whenRedrawNeeded = [this] { surfaceStale_ = true; };
}

SdlDisplay::~SdlDisplay() {
    // Both hooks capture this, and the window system is only referenced here, so they must not
    // stay behind to call a destroyed display.
    windows_.whileIdle = nullptr;
    windows_.whenRedrawNeeded = nullptr;
    // The texture goes first, because destroying a renderer also frees the textures made with it.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

HRESULT SdlDisplay::directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) {
    if (!startSdlVideo()) return DDERR_NODIRECTDRAWHW;
    return SoftwareDisplay::directDrawCreateEx(driver, directDraw, iid, outer);
}

bool SdlDisplay::enterMode(const DisplayModeInfo& mode) {
    SDL_Window* window = windows_.sdlWindow(cooperativeWindow());
    // Both ways of drawing look each pixel byte up in a table of 256 colours, so other depths are
    // refused; SetDisplayMode reports that as DDERR_INVALIDMODE.
    if (!window || mode.bitsPerPixel != 8) return false;
    if (path_ == Path::undecided) {
        if (rendererAskedFor()) {
            if (!startRenderer(window, mode)) return false;
            describePath(window, std::string(kRendererVariable) + " is set");
            return true;
        }
        // The window's own pixels in system memory, not a texture of a GPU
        // pipeline: a 320x240 picture needs no more.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // This call creates the surface, so the hint has to be set before it.
        if (SDL_GetWindowSurface(window)) {
            path_ = Path::windowSurface;
            surfaceStale_ = true;
            describePath(window, "");
            return true;
        }
        // The error text is copied now, before the SDL calls in startRenderer can replace it.
        const std::string why = std::string("no window surface: ") + SDL_GetError();
        if (!startRenderer(window, mode)) return false;
        describePath(window, why);
        return true;
    }
    // The texture has the size of the mode and must be made again, while the window surface only
    // needs its scaling worked out anew.
    if (path_ == Path::renderer) return startRenderer(window, mode);
    surfaceStale_ = true;
    return true;
}

bool SdlDisplay::startRenderer(SDL_Window* window, const DisplayModeInfo& mode) {
    // The renderer is made once and kept across mode switches; only the texture is replaced. The
    // scale quality hint is read when a texture is created, so it is set before the first one.
    if (!renderer_) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // No vsync: the refresh is kept on our own clock, whatever the monitor runs at.
        renderer_ = SDL_CreateRenderer(window, -1, 0);
        if (!renderer_) return false;
    }
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 static_cast<int>(mode.width), static_cast<int>(mode.height));
    // path_ is still undecided if this fails the first time, so a later mode switch tries both
    // ways again.
    if (!texture_) return false;
    path_ = Path::renderer;
    return true;
}

void SdlDisplay::describePath(SDL_Window* window, const std::string& why) {
    std::string text = "Display: ";
    if (path_ == Path::windowSurface) {
        const SDL_Surface* surface = SDL_GetWindowSurface(window);
        text += "drawing into the window surface, " + std::to_string(surface->w) + "x" +
                std::to_string(surface->h) + " at " +
                std::to_string(surface->format->BitsPerPixel) + " bits a pixel (" +
                SDL_GetPixelFormatName(surface->format->format) + ")";
    } else {
        SDL_RendererInfo info = {};
        SDL_GetRendererInfo(renderer_, &info);
        text += std::string("drawing through the SDL renderer ") +
                (info.name ? info.name : "(unnamed)") + " (" + why + ")";
    }
    OutputDebugStringA(text.c_str());
}

// Sleeps until the next tick of a 60 Hz clock. Each deadline is counted from the one before, not
// from the moment of waking, so late wake-ups do not add up. With a deadline at 100 ms, a call at
// 105 ms sleeps until about 116.7 ms; a call at 120 ms is more than a period late and starts
// afresh at about 136.7 ms.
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
    if (path_ == Path::renderer) return scanOutToRenderer(picture);
    if (path_ != Path::windowSurface) return;
    if (SDL_Window* window = windows_.sdlWindow(cooperativeWindow()))
        scanOutToSurface(window, picture);
}

void SdlDisplay::scanOutToSurface(SDL_Window* window, const Picture& picture) {
    // Asked every frame: SDL hands back the same surface until the window's
    // size changes, and a new one after.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    // The pointer alone does not prove the surface is the same, since a new one may get the old
    // address; size and format are therefore compared too.
    const bool fresh = surfaceStale_ || surface != surface_ || surface->w != surfaceWidth_ ||
                       surface->h != surfaceHeight_ || surface->format->format != surfaceFormat_;
    if (fresh) {
        surface_ = surface;
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        surfaceFormat_ = surface->format->format;
        surfaceStale_ = false;
        const int width = static_cast<int>(picture.width),
                  height = static_cast<int>(picture.height);
        pictureRect_ = fitPicture(surface->w, surface->h, width, height);
        scaler_.setGeometry(width, height, pictureRect_.width, pictureRect_.height,
                            surface->format->BytesPerPixel);
        // The bars stay black until the surface changes again.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    // The pixel values depend on both the palette and the surface's format, so either change maps
    // all 256 again; otherwise the table from earlier frames is reused.
    if (fresh || std::memcmp(mappedPalette_, picture.palette, sizeof(mappedPalette_)) != 0) {
        std::memcpy(mappedPalette_, picture.palette, sizeof(mappedPalette_));
        for (int i = 0; i < 256; ++i)
            pixelValues_[i] = SDL_MapRGB(surface->format, picture.palette[i].peRed,
                                         picture.palette[i].peGreen, picture.palette[i].peBlue);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // The address of the picture's top left pixel, taken after locking because pixels may only be
    // valid then. At x 240, y 0 and 4 bytes a pixel it lies 960 bytes into the surface.
    auto* target = static_cast<std::uint8_t*>(surface->pixels) + pictureRect_.y * surface->pitch +
                   pictureRect_.x * surface->format->BytesPerPixel;
    scaler_.draw(picture.pixels.data(), static_cast<int>(picture.width * picture.bytesPerPixel),
                 pixelValues_, target, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect rect = {pictureRect_.x, pictureRect_.y, pictureRect_.width, pictureRect_.height};
    // A fresh surface has newly painted bars, so the whole window is sent; otherwise only the
    // picture's rectangle has changed.
    const int sent =
        fresh ? SDL_UpdateWindowSurface(window) : SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    // A surface SDL has let go of: fetch it again and draw everything next time.
    if (sent != 0) surfaceStale_ = true;
}

void SdlDisplay::scanOutToRenderer(const Picture& picture) {
    if (!renderer_ || !texture_) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        Uint32 colours[256];
        // Packs opaque ARGB to match the texture's format: red 0x12, green 0x34, blue 0x56 become
        // 0xFF123456.
        for (int i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | (Uint32(picture.palette[i].peRed) << 16) |
                         (Uint32(picture.palette[i].peGreen) << 8) | picture.palette[i].peBlue;
        for (DWORD y = 0; y < picture.height; ++y) {
            // The texture's pitch is in bytes and may exceed width * 4, so each row is found from
            // it; the picture's own rows have no gap.
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
            const std::uint8_t* source = picture.pixels.data() + y * picture.width;
            for (DWORD x = 0; x < picture.width; ++x) row[x] = colours[source[x]];
        }
        SDL_UnlockTexture(texture_);
    }
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const PictureRect fit = fitPicture(outputWidth, outputHeight, static_cast<int>(picture.width),
                                       static_cast<int>(picture.height));
    const SDL_Rect target = {fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // SDL does not keep the back buffer's contents after a present, so the bars are cleared for
    // every frame.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}
