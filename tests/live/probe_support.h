// What the live probes share.
//
// The program's SDL audio callback is watched: the probe is linked with
// -Wl,--wrap=SDL_OpenAudioDevice (the probe-support library's link option),
// the device is opened with observedCallback in the program's place, and the
// program's own callback is kept in programCallback for it to call.
#pragma once
#include <SDL.h>

#include <chrono>

extern SDL_AudioCallback programCallback;

// Defined by each probe.
void observedCallback(void* userdata, Uint8* stream, int bytes);

// Runs the show (WinMain) and returns its exit code; a show still running
// after `limit` (one that never starts its frames, which nothing else would
// end) is told to quit.
int runShowWithin(std::chrono::steady_clock::duration limit);
