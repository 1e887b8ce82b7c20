// Loaded into the real program with LD_PRELOAD by measure_display.sh: notes
// the wall-clock time of every present, whichever way the display sends its
// picture (a renderer, the window's own surface, or X11's Present
// extension: the moment the picture is handed over), and writes the times to
// the file named by PRESENT_LOG when the program ends, one per line in
// microseconds since the epoch. The program itself is not changed.
#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::array<long long, 1 << 16> presents;
std::atomic<std::size_t> presentCount{0};

void notePresent() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::size_t n = presentCount.load(std::memory_order_relaxed);
    if (n >= presents.size()) return;
    presents[n] = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    presentCount.store(n + 1, std::memory_order_relaxed);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct WriteAtExit {
    ~WriteAtExit() {
        const char* path = std::getenv("PRESENT_LOG");
        if (!path) return;
        FILE* file = std::fopen(path, "w");
        if (!file) return;
        for (std::size_t i = 0; i < presentCount.load(); ++i)
            std::fprintf(file, "%lld\n", presents[i]);
        std::fclose(file);
    }
} writeAtExit;

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto next = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    next(renderer);
    notePresent();
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = next(window);
    notePresent();
    return result;
}

// XPresentPixmap with the X types spelt out, so the probe needs no X headers.
void XPresentPixmap(void* display, unsigned long window, unsigned long pixmap, std::uint32_t serial,
                    unsigned long valid, unsigned long update, int xOff, int yOff,
                    unsigned long crtc, unsigned long waitFence, unsigned long idleFence,
                    std::uint32_t options, std::uint64_t targetMsc, std::uint64_t divisor,
                    std::uint64_t remainder, void* notifies, int notifyCount) {
    using Present =
        void (*)(void*, unsigned long, unsigned long, std::uint32_t, unsigned long, unsigned long,
                 int, int, unsigned long, unsigned long, unsigned long, std::uint32_t,
                 std::uint64_t, std::uint64_t, std::uint64_t, void*, int);
    static auto next = real<Present>("XPresentPixmap");
    next(display, window, pixmap, serial, valid, update, xOff, yOff, crtc, waitFence, idleFence,
         options, targetMsc, divisor, remainder, notifies, notifyCount);
    notePresent();
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto next =
        real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = next(window, rects, count);
    notePresent();
    return result;
}
}
