#include "platform/web/web_display.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, webEnterMode, (int width, int height), {
    var canvas = webShow.canvas;
    if (!canvas) return 0;
    canvas.width = width;
    canvas.height = height;
    webShow.context2d = canvas.getContext("2d", {alpha: false});
    return webShow.context2d ? 1 : 0;
});

// Waits for the first animation frame within half a refresh of the deadline,
// or until the timeout when none comes. The show's own work is timed from
// here to the next wait.
EM_ASYNC_JS(void, webWaitForRefresh, (double deadlineMs, double timeoutMs), {
    var stats = webShow.stats;
    // Only frames of the running show count, not the black pause before the tune.
    if (stats.resumedAt >= 0 && webShow.audio && webShow.audio.node) {
        stats.workMs += performance.now() - stats.resumedAt;
        ++stats.workFrames;
    }
    await new Promise(function(resolve) {
        var frame = 0, timer = 0;
        var done = function() {
            cancelAnimationFrame(frame);
            clearTimeout(timer);
            resolve();
        };
        var onFrame = function() {
            if (performance.now() >= deadlineMs - 500 / 60) done();
            else frame = requestAnimationFrame(onFrame);
        };
        frame = requestAnimationFrame(onFrame);
        timer = setTimeout(done, Math.max(0, deadlineMs - performance.now()) + timeoutMs);
    });
    stats.resumedAt = performance.now();
});

EM_JS(void, webDrawPicture, (const std::uint32_t* rgba, int width, int height), {
    var context = webShow.context2d;
    if (!context) return;
    // The picture's memory never moves (the module's memory does not grow):
    // one ImageData over it serves every frame.
    var image = webShow.image;
    if (!image || webShow.imageAt !== rgba || image.width !== width || image.height !== height) {
        var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
        image = webShow.image = new ImageData(pixels, width, height);
        webShow.imageAt = rgba;
    }
    context.putImageData(image, 0, 0);
    var stats = webShow.stats;
    if (stats.firstDrawMs < 0) stats.firstDrawMs = performance.now();
    ++stats.framesDrawn;
});
// clang-format on

WebDisplay::WebDisplay(WebWindowSystem& windows) : windows_(windows) {
    windows_.whileIdle = [this] { flushScanOut(); };
}

WebDisplay::~WebDisplay() {
    windows_.whileIdle = nullptr;
}

bool WebDisplay::enterMode(const DisplayModeInfo& mode) {
    if (mode.bitsPerPixel != 8) return false;
    rgba_.assign(static_cast<std::size_t>(mode.width) * mode.height, 0);
    return webEnterMode(static_cast<int>(mode.width), static_cast<int>(mode.height)) != 0;
}

void WebDisplay::waitForRefresh() {
    webWaitForRefresh(ownClockMs_.nextTick(emscripten_get_now()), kFrameTimeoutMs);
    if (onRefresh) onRefresh();
}

void WebDisplay::scanOut(const Picture& picture) {
    if (rgba_.size() != picture.pixels.size()) return;
    // RGBA bytes in memory order: red lowest on this little-endian machine.
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | (std::uint32_t(picture.palette[i].peBlue) << 16) |
                     (std::uint32_t(picture.palette[i].peGreen) << 8) | picture.palette[i].peRed;
    const std::uint8_t* source = picture.pixels.data();
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours[source[i]];
    webDrawPicture(rgba_.data(), static_cast<int>(picture.width), static_cast<int>(picture.height));
}
