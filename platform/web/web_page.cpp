/*
 * Carries the show's timing and its end from C++ to the page's webShow object. webHeardFrame moves
 * the remembered refresh times along by one, and webRecordStart files a start under those times,
 * so the heard frame must be asked for first at each refresh.
 */
#include "platform/web/web_page.h"

#include <emscripten.h>

// clang-format off
// Asked once a refresh: the page's clock at this refresh and the one before
// are kept beside the heard frame.
EM_JS(double, heardFrameJs, (), {
    var stats = webShow.stats;
    stats.refreshTwoBeforeMs = stats.refreshBeforeMs;
    stats.refreshBeforeMs = stats.refreshMs;
    stats.refreshMs = performance.now();
    if (stats.refreshBeforeMs !== undefined)
        stats.longestRefreshMs = Math.max(stats.longestRefreshMs || 0, stats.refreshMs - stats.refreshBeforeMs);
    return webShow.audio && webShow.audio.node ? webShowHeardFrame() : -1;
});

// Takes the last two refreshes as drawn and shown. With refreshes at 100, 117 and 134 ms, drawnMs
// is 117, shownMs 134 and readGapMs 17. sinceReport becomes milliseconds through the rate: 441 at
// 44100 gives 10.
EM_JS(void, recordStartJs, (int cue, int index, double drawnAt, double shownAt, double tuneStart), {
    var stats = webShow.stats;
    var list = cue ? stats.cueStarts : stats.sceneStarts;
    list.push({index: index, drawnAt: drawnAt, shownAt: shownAt, tuneStart: tuneStart,
               frame: stats.framesDrawn, drawnMs: stats.refreshBeforeMs, shownMs: stats.refreshMs,
               readGapMs: stats.refreshBeforeMs - stats.refreshTwoBeforeMs,
               clockResets: webShow.audio ? webShow.audio.clockResets : 0,
               sinceReportMs: webShow.audio ? webShow.audio.sinceReport * 1000 / webShow.audio.rate : 0});
});

// The page's onShowEnded is optional.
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
