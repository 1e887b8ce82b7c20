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
// the refresh that flipped it onto the canvas.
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

    // At each refresh the picture flipped is the one drawn since the refresh
    // before, by the scene and after the cue current now (the timeline moves
    // on only after the flip).
    double heardBefore = -1;
    std::uint32_t flippedScene = 0, flippedCue = 0;
    display.onRefresh = [&] {
        const double heard = webHeardNow();
        const double tuneStart = static_cast<double>(sound.tuneStartFrame());
        if (sceneIndex != flippedScene)
            webRecordStart(0, static_cast<int>(sceneIndex), heardBefore, heard, tuneStart);
        if (cueIndex != flippedCue)
            webRecordStart(1, static_cast<int>(cueIndex), heardBefore, heard, tuneStart);
        flippedScene = sceneIndex;
        flippedCue = cueIndex;
        heardBefore = heard;
    };

    const int exitCode = WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
    // The last flip reaches the canvas once the display is left alone.
    display.flushScanOut();
    display.onRefresh = nullptr;
    webShowEnded(exitCode);
    return exitCode;
}
