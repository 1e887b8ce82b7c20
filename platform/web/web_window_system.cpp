#include "platform/web/web_window_system.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, webTakeEvent, (std::uint32_t* message, std::uint32_t* wParam), {
    var event = webShow.events.shift();
    if (!event) return 0;
    HEAPU32[message >> 2] = event[0];
    HEAPU32[wParam >> 2] = event[1];
    return 1;
});

EM_ASYNC_JS(void, webWaitForEvent, (), {
    webShow.stats.resumedAt = -1;  // waiting for input is not the show's work
    if (webShow.events.length) return;
    await new Promise(function(resolve) { webShow.wakeWaiter = resolve; });
});

EM_JS(int, webOpenWindow, (), {
    if (!Module["canvas"]) return 0;
    webShowOpenWindow();
    return 1;
});

EM_JS(int, webPageVisible, (), { return document.hidden ? 0 : 1; });
EM_JS(void, webCloseWindow, (), { webShowCloseWindow(); });
EM_JS(void, webShowCursor, (int shown), { webShow.canvas.style.cursor = shown ? "auto" : "none"; });
// clang-format on

bool WebWindowSystem::openWindow(HWND window) {
    if (window_ || !window) return false;  // the program has one window
    if (!webOpenWindow()) return false;
    window_ = window;
    return true;
}

void WebWindowSystem::showWindow(HWND window) {
    // The page is the active program while it is visible.
    if (window == window_ && webPageVisible()) postMessage(window_, WM_ACTIVATEAPP, 1, 0);
}

void WebWindowSystem::closeWindow(HWND window) {
    if (window != window_) return;
    webCloseWindow();
}

void WebWindowSystem::showCursor(bool shown) {
    if (window_) webShowCursor(shown);
}

void WebWindowSystem::beforeBlocking() {
    if (whileIdle) whileIdle();
}

void WebWindowSystem::pollEvents(bool wait) {
    if (!window_) {
        // Nothing can arrive without the canvas: rather than wait for ever, end.
        if (wait) PostQuitMessage(0);
        return;
    }
    if (wait) webWaitForEvent();
    std::uint32_t message = 0, wParam = 0;
    while (webTakeEvent(&message, &wParam)) {
        if (message == WM_SETCURSOR)
            postMessage(window_, message, reinterpret_cast<WPARAM>(window_), 1);
        else
            postMessage(window_, message, wParam, 0);
    }
}
