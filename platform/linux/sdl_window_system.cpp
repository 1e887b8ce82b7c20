#include "platform/linux/sdl_window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/display_lost.h"
#include "platform/linux/wayland_seat.h"
#include "platform/standin/windows1252.h"

namespace {

// The picture the display shows, whatever mode the program asks for.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

SDL_Rect usableArea() {
    SDL_Rect area = {0, 0, kPictureWidth, kPictureHeight};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    return area;
}

// Virtual-key codes for the keys SDL reports; letters and digits keep their
// ASCII codes, as on Windows.
WPARAM virtualKey(SDL_Keycode key) {
    if (key == SDLK_ESCAPE) return VK_ESCAPE;
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<WPARAM>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WPARAM>(key);
    if (key == SDLK_SPACE) return 0x20;
    if (key == SDLK_RETURN) return 0x0D;
    if (key == SDLK_TAB) return 0x09;
    if (key == SDLK_LALT || key == SDLK_RALT) return 0x12;
    if (key == SDLK_LCTRL || key == SDLK_RCTRL) return 0x11;
    if (key == SDLK_LSHIFT || key == SDLK_RSHIFT) return 0x10;
    return 0xFF;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One line for the user before the display's own error message, which
// speaks of display hardware and says nothing of what is missing here.
void reportNoScreen(const char* sdlError) {
    const std::string x11 = variable("DISPLAY"), wayland = variable("WAYLAND_DISPLAY");
    std::string why;
    if (x11.empty() && wayland.empty())
        why = "DISPLAY and WAYLAND_DISPLAY are both unset";
    else if (wayland.empty())
        why = "WAYLAND_DISPLAY is unset and DISPLAY=" + x11 + " could not be used";
    else if (x11.empty())
        why = "DISPLAY is unset and WAYLAND_DISPLAY=" + wayland + " could not be used";
    else
        why = "neither DISPLAY=" + x11 + " nor WAYLAND_DISPLAY=" + wayland + " could be used";
    if (sdlError && *sdlError) why += std::string(": ") + sdlError;
    std::fprintf(stderr, "No X11 or Wayland display was found (%s).\n", why.c_str());
    std::fflush(stderr);
}

// SDL's Wayland video crashes in its start-up under a compositor that offers
// no seat. Where SDL would try Wayland and the compositor has no seat, X11
// (Xwayland) is taken instead; false, after a line that says why, when there
// is no X11 display either.
bool steerClearOfSeatlessWayland() {
    const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool waylandAsked = wanted && SDL_strstr(wanted, "wayland");
    const std::string x11 = variable("DISPLAY");
    // Unasked, SDL tries X11 first.
    if ((wanted && *wanted && !waylandAsked) || (!waylandAsked && !x11.empty())) return true;
    if (waylandSeat() != WaylandSeat::noSeat) return true;
    const std::string compositor =
        variable("WAYLAND_DISPLAY").empty() ? "wayland-0" : variable("WAYLAND_DISPLAY");
    std::string line = "The Wayland compositor " + compositor +
                       " offers no seat (no keyboard or pointer), without which SDL's Wayland "
                       "video cannot start";
    if (x11.empty()) {
        std::fprintf(stderr, "%s, and DISPLAY is unset: there is no screen to show on.\n",
                     line.c_str());
        std::fflush(stderr);
        return false;
    }
    std::fprintf(stderr, "%s; showing on X11 at DISPLAY=%s instead.\n", line.c_str(), x11.c_str());
    std::fflush(stderr);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    return true;
}

}  // namespace

bool startSdlVideo() {
    static bool noScreen = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (noScreen) return false;
    if (!steerClearOfSeatlessWayland()) {
        noScreen = true;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reportNoScreen(SDL_GetError());
        noScreen = true;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool drawsNowhere =
        driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (drawsNowhere && !(wanted && SDL_strstr(wanted, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        reportNoScreen(nullptr);
        noScreen = true;
        return false;
    }
    if (driver && SDL_strcmp(driver, "x11") == 0) watchForLostXServer();
    return true;
}

WindowSize windowedSize(int areaWidth, int areaHeight, WindowFrame frame) {
    const int width = areaWidth - frame.left - frame.right;
    const int height = areaHeight - frame.top - frame.bottom;
    int scale = std::min(width / kPictureWidth, height / kPictureHeight);
    if (scale < 1) scale = 1;
    return {kPictureWidth * scale, kPictureHeight * scale};
}

WindowPlace windowedPlace(int areaX, int areaY, int areaWidth, int areaHeight, WindowFrame frame) {
    const WindowSize size = windowedSize(areaWidth, areaHeight, frame);
    const int outerWidth = size.width + frame.left + frame.right;
    const int outerHeight = size.height + frame.top + frame.bottom;
    // A window larger than the area keeps its top-left corner (and so its
    // title bar) on the screen.
    const int x = areaX + std::max(0, (areaWidth - outerWidth) / 2) + frame.left;
    const int y = areaY + std::max(0, (areaHeight - outerHeight) / 2) + frame.top;
    return {x, y, size.width, size.height};
}

SdlWindowSystem::~SdlWindowSystem() {
    if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);
}

SDL_Window* SdlWindowSystem::sdlWindow(HWND window) const {
    return window && window == window_ ? sdlWindow_ : nullptr;
}

bool SdlWindowSystem::openWindow(HWND window) {
    if (window_) return false;  // the program has one window
    if (!startSdlVideo()) return false;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    // A borderless window already covering the desktop: where no window
    // manager honours the full-screen request, the window still fills the screen.
    SDL_Rect desktop = {0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &desktop);
    if (windowed_) {
        const SDL_Rect area = usableArea();
        const WindowSize size = windowedSize(area.w, area.h);
        sdlWindow_ =
            SDL_CreateWindow(window->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    } else {
        sdlWindow_ = SDL_CreateWindow(window->title.c_str(), desktop.x, desktop.y, desktop.w,
                                      desktop.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    }
    if (!sdlWindow_) return false;
    // Asking for full screen on a bare X server costs a tenth of a second at
    // showing: SDL waits that long for a window manager to move the window.
    // There the borderless window already covers the screen.
    if (!windowed_ && windowManagerRuns(sdlWindow_))
        SDL_SetWindowFullscreen(sdlWindow_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (const HICON icon = window->icon) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, icon->size, icon->size, 8, SDL_PIXELFORMAT_INDEX8);
        if (surface) {
            SDL_Color colours[256];
            for (int i = 0; i < 256; ++i)
                colours[i] = {icon->palette[3 * i], icon->palette[3 * i + 1],
                              icon->palette[3 * i + 2], 255};
            SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
            for (int y = 0; y < icon->size; ++y)
                SDL_memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch,
                           icon->indices + y * icon->size, icon->size);
            SDL_SetColorKey(surface, SDL_TRUE, 0);
            SDL_SetWindowIcon(sdlWindow_, surface);
            SDL_FreeSurface(surface);
        }
    }
    window_ = window;
    return true;
}

void SdlWindowSystem::toggleFullScreen() {
    if (!sdlWindow_) return;
    windowed_ = !windowed_;
    if (windowed_) {
        SDL_SetWindowFullscreen(sdlWindow_, 0);
        SDL_SetWindowBordered(sdlWindow_, SDL_TRUE);
        SDL_SetWindowResizable(sdlWindow_, SDL_TRUE);
        // With the frame last seen (none when it started full screen); the
        // window manager frames the window again only after these calls, and
        // the window is placed once more when it has.
        placeWindowed();
        framePending_ = true;
    } else {
        // As at the start: borderless over the whole desktop, in case no
        // window manager honours the full-screen request.
        SDL_Rect desktop = {0, 0, 640, 480};
        SDL_GetDisplayBounds(0, &desktop);
        SDL_SetWindowResizable(sdlWindow_, SDL_FALSE);
        SDL_SetWindowBordered(sdlWindow_, SDL_FALSE);
        SDL_SetWindowPosition(sdlWindow_, desktop.x, desktop.y);
        SDL_SetWindowSize(sdlWindow_, desktop.w, desktop.h);
        if (windowManagerRuns(sdlWindow_))
            SDL_SetWindowFullscreen(sdlWindow_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void SdlWindowSystem::placeWindowed() {
    const SDL_Rect area = usableArea();
    const WindowPlace place = windowedPlace(area.x, area.y, area.w, area.h, frame_);
    SDL_SetWindowSize(sdlWindow_, place.width, place.height);
    SDL_SetWindowPosition(sdlWindow_, place.x, place.y);
}

void SdlWindowSystem::takeFrame() {
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(sdlWindow_, &frame.top, &frame.left, &frame.bottom,
                                 &frame.right) != 0 ||
        !(frame.left || frame.right || frame.top || frame.bottom))
        return;
    frame_ = frame;
    framePending_ = false;
    placeWindowed();
}

void SdlWindowSystem::showWindow(HWND window) {
    if (window != window_) return;
    SDL_ShowWindow(sdlWindow_);
    // Only now, framed by the window manager, does the window know its frame:
    // a window sized for the whole area would stick out of it by the frame.
    if (windowed_) {
        framePending_ = true;
        takeFrame();
    }
    SDL_RaiseWindow(sdlWindow_);
}

void SdlWindowSystem::closeWindow(HWND window) {
    if (window != window_) return;
    SDL_HideWindow(sdlWindow_);
}

void SdlWindowSystem::showCursor(bool shown) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindowSystem::beforeBlocking() {
    if (whileIdle) whileIdle();
}

void SdlWindowSystem::pollEvents(bool wait) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    bool have = wait ? SDL_WaitEvent(&event) == 1 : SDL_PollEvent(&event) == 1;
    while (have) {
        switch (event.type) {
            case SDL_WINDOWEVENT:
                if (windowed_ && framePending_) takeFrame();
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    postMessage(window_, WM_ACTIVATEAPP, 1, 0);
                else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    postMessage(window_, WM_ACTIVATEAPP, 0, 0);
                else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    postMessage(window_, WM_CLOSE, 0, 0);
                else if ((event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                          event.window.event == SDL_WINDOWEVENT_EXPOSED) &&
                         whenRedrawNeeded)
                    whenRedrawNeeded();
                break;
            case SDL_QUIT:
                // SDL's Wayland video says a lost compositor as a request to quit.
                endIfCompositorLost();
                if (window_ && !window_->destroyed) postMessage(window_, WM_CLOSE, 0, 0);
                break;
            case SDL_KEYDOWN:
                if ((event.key.keysym.sym == SDLK_RETURN ||
                     event.key.keysym.sym == SDLK_KP_ENTER) &&
                    (event.key.keysym.mod & KMOD_ALT)) {
                    if (!event.key.repeat) toggleFullScreen();
                    break;
                }
                postMessage(window_, WM_KEYDOWN, virtualKey(event.key.keysym.sym), 1);
                break;
            case SDL_MOUSEMOTION:
                postMessage(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), 1);
                break;
            default:
                break;
        }
        have = SDL_PollEvent(&event) == 1;
    }
}

void SdlWindowSystem::endIfCompositorLost() {
    if (!sdlWindow_) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow_, &info) && info.subsystem == SDL_SYSWM_WAYLAND &&
        waylandConnectionLost(info.info.wl.display))
        endForLostDisplay(waylandCompositorName());
}

int SdlWindowSystem::presentDialog(HWND dialog) {
    std::string text;
    std::vector<std::string> labels;
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const DialogItem& item : dialog->items) {
        if (!item.button) {
            // Each text of the dialog a paragraph of its own.
            if (!text.empty() && !item.text.empty()) text += "\n\n";
            text += utf8FromWindows1252(item.text);
            continue;
        }
        labels.push_back(utf8FromWindows1252(item.text));
        // OK answers Enter; no button answers Escape, so it comes back as IDCANCEL.
        const Uint32 flags =
            item.id == IDOK ? Uint32{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT} : Uint32{0};
        buttons.push_back({flags, item.id, nullptr});
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i].text = labels[i].c_str();
    const std::string title = utf8FromWindows1252(dialog->title);
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR,
                                    sdlWindow_,
                                    title.c_str(),
                                    text.c_str(),
                                    static_cast<int>(buttons.size()),
                                    buttons.data(),
                                    nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
    return pressed < 0 ? IDCANCEL : pressed;
}
