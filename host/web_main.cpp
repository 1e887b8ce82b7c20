// The show in a web page: the page's canvas, DOM events and Web Audio behind
// the program's window, display and sound calls.
#include <cstdint>

#include "app/program.h"
#include "app/timeline.h"
#include "platform/web/web_display.h"
#include "platform/web/web_page.h"
#include "platform/web/web_sound.h"
#include "platform/web/web_window_system.h"

int main() {
    static WebWindowSystem windows;
    static WebDisplay display(windows);
    static WebSound sound;
    installBackends(windows, display, sound);

    // At each refresh the picture flipped is the one drawn since the refresh
    // before, by the scene and after the cue current now (the timeline moves
    // on only after the flip).
    double heardBefore = -1;
    std::uint32_t flippedScene = 0, flippedCue = 0;
    display.onRefresh = [&] {
        const double heard = webHeardFrame();
        const double tuneStart = static_cast<double>(sound.tuneStartFrame());
        if (sceneIndex != flippedScene)
            webRecordStart(false, static_cast<int>(sceneIndex), heardBefore, heard, tuneStart);
        if (cueIndex != flippedCue)
            webRecordStart(true, static_cast<int>(cueIndex), heardBefore, heard, tuneStart);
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
