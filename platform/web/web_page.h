// What the page hears from the program beyond its window, display and sound:
// when each scene and cue first reaches the canvas, by the audio clock, and
// how the program ended.
#pragma once

// The output frame heard now by the audio clock; -1 before the sound runs.
double webHeardFrame();
// A scene (`cue` false) or cue started: `drawnAt` is the frame heard at the
// refresh before its first picture was drawn (when the show read the tune's
// position), `shownAt` at the refresh that flipped that picture onto the canvas
// (the page also notes both refreshes' performance.now(), to set the picture
// beside what a listener hears).
void webRecordStart(bool cue, int index, double drawnAt, double shownAt, double tuneStart);
// The program has ended: the page's listeners and the audio output let go,
// then the page hears the exit code.
void webShowEnded(int exitCode);
