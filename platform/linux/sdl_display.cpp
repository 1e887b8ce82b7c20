#include "platform/linux/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace {

// Set to anything but empty or 0, this environment variable sends the picture
// through an SDL renderer even where the window surface would do.
constexpr const char* kRendererVariable = "DEMO_DISPLAY_RENDERER";
// Set to 0, the show paces on its own clock and draws as it did before it
// followed the display's refresh: for comparing the two.
constexpr const char* kFollowVariable = "DEMO_DISPLAY_FOLLOW_REFRESH";
// Set to 1, a frame goes on every refresh whatever the display's rate: for
// tests on virtual displays, whose refresh is made up.
constexpr const char* kLockVariable = "DEMO_DISPLAY_LOCK";
// Names a file that gets one line per refresh the display stamped.
constexpr const char* kLogVariable = "DEMO_PRESENT_LOG";

// The black pause shows 71 frames; its refreshes from the 11th to the 60th
// give the display's rate (the first follow the window's appearance).
constexpr std::uint64_t kRefreshesBeforeLearning = 10;
constexpr std::uint64_t kRefreshesToLearn = kRefreshesBeforeLearning + 50;
// Longer than any refresh and any stall of a busy machine: a display that
// has not shown a picture by then is not showing it at all (a hidden window).
constexpr int kPresentTimeoutMs = 1000;
// The window surface among the targets whose contents are remembered; it is
// forgotten whenever SDL may have handed out another.
constexpr std::uint64_t kSurfaceTarget = 1;

bool switchedOn(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

bool switchedOff(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "0") == 0;
}

std::int64_t monotonicUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SdlDisplay::SdlDisplay(SdlWindowSystem& windows) : windows_(windows) {
    windows_.whileIdle = [this] { flushScanOut(); };
    windows_.whenRedrawNeeded = [this] {
        surfaceStale_ = true;
        presentStale_ = true;
    };
    if (const char* log = std::getenv(kLogVariable); log && *log) {
        presentLog_ = std::fopen(log, "w");
        // Asked for and not kept would look like a display that stamped nothing.
        if (!presentLog_)
            std::fprintf(stderr, "Display: %s names %s, which cannot be written (%s): no log\n",
                         kLogVariable, log, std::strerror(errno));
    }
}

SdlDisplay::~SdlDisplay() {
    windows_.whileIdle = nullptr;
    windows_.whenRedrawNeeded = nullptr;
    present_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (presentLog_) std::fclose(presentLog_);
}

void SdlDisplay::setScale(PictureScale scale) {
    scale_ = scale;
    surfaceStale_ = true;
    presentStale_ = true;
}

HRESULT SdlDisplay::directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) {
    if (!startSdlVideo()) return DDERR_NODIRECTDRAWHW;
    return SoftwareDisplay::directDrawCreateEx(driver, directDraw, iid, outer);
}

bool SdlDisplay::enterMode(const DisplayModeInfo& mode) {
    SDL_Window* window = windows_.sdlWindow(cooperativeWindow());
    if (!window || mode.bitsPerPixel != 8) return false;
    if (path_ == Path::undecided) {
        const bool follow = !switchedOff(kFollowVariable);
        if (switchedOn(kRendererVariable)) {
            if (!startRenderer(window, mode, false)) return false;
            describePath(window, std::string(kRendererVariable) + " is set");
            choice_.why = std::string(kRendererVariable) + " is set";
            OutputDebugStringA(describePacing(choice_, pacingPath()).c_str());
            return true;
        }
        std::string why = follow ? "" : std::string(kFollowVariable) + "=0";
        if (follow && startPresent(window, why)) {
            path_ = Path::present;
            pacing_ = Pacing::learning;
            describePath(window, "");
            return true;
        }
        // The window's own pixels in system memory, not a texture of a GPU
        // pipeline: a 320x240 picture needs no more.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window)) {
            path_ = Path::windowSurface;
            surfaceStale_ = true;
            describePath(window, "");
            choice_.why = why;
            OutputDebugStringA(describePacing(choice_, pacingPath()).c_str());
            return true;
        }
        // Wayland: the compositor's refresh through the renderer's vsync.
        const std::string error = SDL_GetError();
        const std::string noSurface =
            "no window surface" + (error.empty() ? std::string() : ": " + error);
        if (!startRenderer(window, mode, follow)) return false;
        describePath(window, noSurface);
        if (vsync_) {
            pacing_ = Pacing::learning;
        } else {
            choice_.why = follow ? "the renderer cannot wait for the refresh" : why;
            OutputDebugStringA(describePacing(choice_, pacingPath()).c_str());
        }
        return true;
    }
    if (path_ == Path::renderer) return startRenderer(window, mode, vsync_);
    surfaceStale_ = true;
    presentStale_ = true;
    return true;
}

bool SdlDisplay::startPresent(SDL_Window* window, std::string& why) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        why =
            std::string("SDL's ") + SDL_GetCurrentVideoDriver() + " video gives no refresh stamps";
        return false;
    }
    auto present = std::make_unique<X11Present>();
    if (!present->open(DisplayString(info.info.x11.display), info.info.x11.window, why))
        return false;
    int width = 0, height = 0;
    if (!present->fitWindow(width, height, why)) return false;
    present_ = std::move(present);
    presentStale_ = true;
    return true;
}

bool SdlDisplay::startRenderer(SDL_Window* window, const DisplayModeInfo& mode, bool vsync) {
    if (!renderer_) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // With vsync each present waits for the compositor's next refresh;
        // without, the refresh is kept on our own clock.
        renderer_ = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (!renderer_ && vsync) renderer_ = SDL_CreateRenderer(window, -1, 0);
        if (!renderer_) return false;
        SDL_RendererInfo info = {};
        vsync_ = vsync && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                 (info.flags & SDL_RENDERER_PRESENTVSYNC);
    }
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 static_cast<int>(mode.width), static_cast<int>(mode.height));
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
    } else if (path_ == Path::present) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        text += "drawing into shared-memory pixmaps shown by X11's Present extension, " +
                std::to_string(width) + "x" + std::to_string(height) + " (SDL's " +
                SDL_GetCurrentVideoDriver() + " video)";
    } else {
        SDL_RendererInfo info = {};
        SDL_GetRendererInfo(renderer_, &info);
        text += std::string("drawing through the SDL renderer ") +
                (info.name ? info.name : "(unnamed)") + (vsync_ ? " with vsync" : "") + " (" + why +
                "; SDL's " + SDL_GetCurrentVideoDriver() + " video)";
    }
    OutputDebugStringA(text.c_str());
}

std::string SdlDisplay::pacingPath() const {
    if (path_ == Path::present) return "Present on X11";
    if (path_ == Path::renderer)
        return std::string(vsync_ ? "the renderer's vsync" : "the renderer") + " on " +
               SDL_GetCurrentVideoDriver();
    return std::string("the window surface on ") + SDL_GetCurrentVideoDriver();
}

void SdlDisplay::waitForRefresh() {
    // Following the display, the wait comes once the picture is handed over
    // (scanOut): the frame drawn next then follows the refresh that shows it.
    if (pacing_ == Pacing::ownClock) waitOnOwnClock();
}

void SdlDisplay::waitOnOwnClock() {
    std::this_thread::sleep_until(ownClock_.nextTick(Clock::now()));
    refreshed();
}

void SdlDisplay::refreshSeen(const RefreshStamp& stamp, std::uint64_t target, bool skipped) {
    if (presentLog_)
        std::fprintf(presentLog_, "%llu %lld %llu %d %d\n",
                     static_cast<unsigned long long>(stamp.msc),
                     static_cast<long long>(stamp.ustUs), static_cast<unsigned long long>(target),
                     skipped ? 1 : 0, pacing_ == Pacing::learning ? 0 : 1);
    if (pacing_ == Pacing::display) {
        schedule_.shown(stamp);
        return;
    }
    if (skipped) return;
    if (++refreshesSeen_ > kRefreshesBeforeLearning) stamps_.push_back(stamp);
    if (refreshesSeen_ >= kRefreshesToLearn) decidePacing();
}

void SdlDisplay::decidePacing() {
    choice_ = choosePacing(stamps_, switchedOn(kLockVariable));
    if (choice_.kind == PacingChoice::Kind::ownClock) {
        fallBackToOwnClock(choice_.why);
        return;
    }
    if (switchedOn(kLockVariable)) choice_.why = std::string(kLockVariable) + " is set";
    std::string line = describePacing(choice_, pacingPath());
    if (switchedOn(kLockVariable)) line += ", forced by " + std::string(kLockVariable);
    OutputDebugStringA(line.c_str());
    pacing_ = Pacing::display;
    schedule_ = RefreshSchedule(choice_);
    schedule_.restart(stamps_.back());
}

void SdlDisplay::fallBackToOwnClock(std::string why) {
    pacing_ = Pacing::ownClock;
    choice_ = PacingChoice{};
    choice_.why = std::move(why);
    ownClock_.restart();
    if (path_ == Path::present) {
        present_.reset();
        SDL_Window* window = windows_.sdlWindow(cooperativeWindow());
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        path_ = window && SDL_GetWindowSurface(window) ? Path::windowSurface : Path::undecided;
        surfaceStale_ = true;
    } else if (path_ == Path::renderer && vsync_) {
        SDL_RenderSetVSync(renderer_, 0);
        vsync_ = false;
    }
    OutputDebugStringA(describePacing(choice_, pacingPath()).c_str());
}

void SdlDisplay::scanOut(const Picture& picture) {
    SDL_Window* window = windows_.sdlWindow(cooperativeWindow());
    // A hidden window has no refreshes: the own clock paces it meanwhile.
    if (pacing_ != Pacing::ownClock &&
        (!window || (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)))) {
        presentStale_ = true;
        return waitOnOwnClock();
    }
    if (path_ == Path::present) {
        if (scanOutToPresent(picture)) return;
        fallBackToOwnClock("the X server did not show a picture within " +
                           std::to_string(kPresentTimeoutMs) + " ms");
    }
    if (path_ == Path::renderer) return scanOutToRenderer(picture);
    if (path_ == Path::windowSurface && window) scanOutToSurface(window, picture);
}

bool SdlDisplay::scanOutToPresent(const Picture& picture) {
    int width = 0, height = 0;
    std::string why;
    if (!present_->fitWindow(width, height, why)) return false;
    const bool fresh = presentStale_ || width != surfaceWidth_ || height != surfaceHeight_;
    if (fresh) {
        surfaceWidth_ = width;
        surfaceHeight_ = height;
        pictureRect_ = placePicture(width, height, static_cast<int>(picture.width),
                                    static_cast<int>(picture.height), scale_);
        // The server reads the pixmap; this thread never does.
        scaler_.setGeometry(static_cast<int>(picture.width), static_cast<int>(picture.height),
                            pictureRect_.width, pictureRect_.height, 4,
                            PictureScaler::Stores::streaming);
    }
    if (fresh || std::memcmp(mappedPalette_, picture.palette, sizeof(mappedPalette_)) != 0) {
        std::memcpy(mappedPalette_, picture.palette, sizeof(mappedPalette_));
        for (int i = 0; i < 256; ++i)
            pixelValues_[i] = present_->pixelValue(
                picture.palette[i].peRed, picture.palette[i].peGreen, picture.palette[i].peBlue);
    }
    int pitch = 0;
    std::uint64_t pixmap = 0;
    std::uint8_t* pixels = present_->nextPixels(pitch, pixmap, kPresentTimeoutMs);
    if (!pixels) return false;
    if (fresh) drawn_.forget();
    // A repeated frame still goes to the server, for its refresh and stamp.
    drawChanges(pixmap, picture, pixels + pictureRect_.y * pitch + pictureRect_.x * 4, pitch);
    // Both pixmaps hold the black bars; the window gets them again after a
    // change of size or lost contents, else only the picture.
    const PictureRect update = fresh ? PictureRect{0, 0, width, height} : pictureRect_;
    const std::uint64_t target = pacing_ == Pacing::display ? schedule_.nextTarget() : 0;
    RefreshStamp shown = {};
    bool skipped = false;
    if (!present_->presentAndWait(target, update.x, update.y, update.width, update.height,
                                  kPresentTimeoutMs, shown, skipped))
        return false;
    presentStale_ = false;
    refreshSeen(shown, target, skipped);
    refreshed();
    return true;
}

void SdlDisplay::drawChanges(std::uint64_t targetId, const Picture& picture, std::uint8_t* target,
                             int pitch) {
    const DrawnPictures::Redraw redraw = drawn_.redrawFor(targetId, picture.pixels, pixelValues_);
    const int sourcePitch = static_cast<int>(picture.width * picture.bytesPerPixel);
    if (redraw.everything)
        scaler_.draw(picture.pixels.data(), sourcePitch, pixelValues_, target, pitch);
    else
        scaler_.drawIndices(picture.pixels.data(), sourcePitch, pixelValues_, redraw.indices.data(),
                            redraw.count, target, pitch);
}

void SdlDisplay::scanOutToSurface(SDL_Window* window, const Picture& picture) {
    // Asked every frame: SDL hands back the same surface until the window's
    // size changes, and a new one after.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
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
        pictureRect_ = placePicture(surface->w, surface->h, width, height, scale_);
        scaler_.setGeometry(width, height, pictureRect_.width, pictureRect_.height,
                            surface->format->BytesPerPixel, PictureScaler::Stores::streaming);
        // The bars stay black until the surface changes again.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    if (fresh || std::memcmp(mappedPalette_, picture.palette, sizeof(mappedPalette_)) != 0) {
        std::memcpy(mappedPalette_, picture.palette, sizeof(mappedPalette_));
        for (int i = 0; i < 256; ++i)
            pixelValues_[i] = SDL_MapRGB(surface->format, picture.palette[i].peRed,
                                         picture.palette[i].peGreen, picture.palette[i].peBlue);
    }
    if (fresh) drawn_.forget();
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* target = static_cast<std::uint8_t*>(surface->pixels) + pictureRect_.y * surface->pitch +
                   pictureRect_.x * surface->format->BytesPerPixel;
    drawChanges(kSurfaceTarget, picture, target, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect rect = {pictureRect_.x, pictureRect_.y, pictureRect_.width, pictureRect_.height};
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
    if (!vsync_) return drawToRenderer(picture);
    // With vsync each present takes one refresh of the compositor: a frame
    // that is to stay for several is presented that many times.
    const std::uint64_t target =
        pacing_ == Pacing::display ? schedule_.nextTarget() : rendererRefreshes_ + 1;
    do {
        drawToRenderer(picture);
        ++rendererRefreshes_;
    } while (rendererRefreshes_ < target);
    refreshSeen({rendererRefreshes_, monotonicUs()}, target, false);
    refreshed();
}

void SdlDisplay::drawToRenderer(const Picture& picture) {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const PictureRect fit = placePicture(outputWidth, outputHeight, static_cast<int>(picture.width),
                                         static_cast<int>(picture.height), scale_);
    const SDL_Rect target = {fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}
