// Loaded into the real program with LD_PRELOAD by measure_display.sh: notes
// the wall-clock time of every present, whichever way the display sends its
// picture (a renderer, or the window's own surface), and writes the times to
// the file named by PRESENT_LOG when the program ends, one per line in
// microseconds since the epoch. The program itself is not changed.
#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <chrono>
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

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto next =
        real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = next(window, rects, count);
    notePresent();
    return result;
}
}
