// The live probes watch the program's SDL audio callback. The probe is linked
// with -Wl,--wrap=SDL_OpenAudioDevice (the sdl_audio_observer library's link
// option): the device is opened with observedCallback in the program's place,
// and the program's own callback is kept in programCallback for it to call.
#pragma once
#include <SDL.h>

extern SDL_AudioCallback programCallback;

// Defined by each probe.
void observedCallback(void* userdata, Uint8* stream, int bytes);
