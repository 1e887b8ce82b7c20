// The show in a web page: the page's canvas, DOM events and Web Audio behind
// the program's window, display and sound calls.
#include <emscripten.h>

#include <cstdint>

#include "app/program.h"
#include "app/timeline.h"
#include "platform/web/web_display.h"
#include "platform/web/web_sound.h"
#include "platform/web/web_window_system.h"

// clang-format off
EM_JS(double, webHeardNow, (), { return webShow.audio && webShow.audio.node ? webShowHeardFrame() : -1; });

// The first picture of each scene and after each cue, as the page's tests and
// figures read them: the output frame heard by the audio clock at the refresh
// before the picture was drawn (when the show read the tune's position) and at
// the refresh that showed it.
EM_JS(void, webRecordStart, (int cue, int index, double drawnAt, double shownAt, double tuneStart), {
    var list = cue ? webShow.stats.cueStarts : webShow.stats.sceneStarts;
    list.push({index: index, drawnAt: drawnAt, shownAt: shownAt, tuneStart: tuneStart,
               frame: webShow.stats.framesDrawn});
});

// The program has ended (its window and sound are not released on every
// path): the page's listeners and the audio output let go, then the page hears of it.
EM_JS(void, webShowEnded, (int exitCode), {
    webShowCloseWindow();
    webShowCloseAudio();
    if (Module["onShowEnded"]) Module["onShowEnded"](exitCode);
});
// clang-format on

int main() {
    static WebWindowSystem windows;
    static WebDisplay display(windows);
    static WebSound sound;
    installWindowSystem(&windows);
    installDisplaySystem(&display);
    installSoundSystem(&sound);

    double heardAtRefresh[2] = {-1, -1};
    display.onRefresh = [&] {
        heardAtRefresh[0] = heardAtRefresh[1];
        heardAtRefresh[1] = webHeardNow();
    };
    std::uint32_t shownScene = 0, shownCue = 0;
    display.onScanOut = [&] {
        // A picture on the canvas was drawn by the scene now current.
        const double tuneStart = static_cast<double>(sound.tuneStartFrame());
        if (sceneIndex != shownScene)
            webRecordStart(0, static_cast<int>(sceneIndex), heardAtRefresh[0], heardAtRefresh[1],
                           tuneStart);
        if (cueIndex != shownCue)
            webRecordStart(1, static_cast<int>(cueIndex), heardAtRefresh[0], heardAtRefresh[1],
                           tuneStart);
        shownScene = sceneIndex;
        shownCue = cueIndex;
    };

    const int exitCode = WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
    // The last flip reaches the canvas once the display is left alone.
    display.flushScanOut();
    display.onRefresh = nullptr;
    display.onScanOut = nullptr;
    webShowEnded(exitCode);
    return exitCode;
}
