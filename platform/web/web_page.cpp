#include "platform/web/web_page.h"

#include <emscripten.h>

// clang-format off
EM_JS(double, heardFrameJs, (), { return webShow.audio && webShow.audio.node ? webShowHeardFrame() : -1; });

EM_JS(void, recordStartJs, (int cue, int index, double drawnAt, double shownAt, double tuneStart), {
    var list = cue ? webShow.stats.cueStarts : webShow.stats.sceneStarts;
    list.push({index: index, drawnAt: drawnAt, shownAt: shownAt, tuneStart: tuneStart,
               frame: webShow.stats.framesDrawn});
});

EM_JS(void, showEndedJs, (int exitCode), {
    webShowCloseWindow();
    webShowCloseAudio();
    if (Module["onShowEnded"]) Module["onShowEnded"](exitCode);
});
// clang-format on

double webHeardFrame() {
    return heardFrameJs();
}

void webRecordStart(bool cue, int index, double drawnAt, double shownAt, double tuneStart) {
    recordStartJs(cue ? 1 : 0, index, drawnAt, shownAt, tuneStart);
}

void webShowEnded(int exitCode) {
    showEndedJs(exitCode);
}
