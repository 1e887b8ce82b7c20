/*
 * Puts a probe's callback between SDL and the program each time an audio device is opened.
 */
#include "sdl_audio_observer.h"

// Null until the first open; each later open overwrites it.
SDL_AudioCallback programCallback = nullptr;

extern "C" {
SDL_AudioDeviceID __real_SDL_OpenAudioDevice(const char* device, int iscapture,
                                             const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                             int allowed_changes);
SDL_AudioDeviceID __wrap_SDL_OpenAudioDevice(const char* device, int iscapture,
                                             const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                             int allowed_changes) {
    // The caller's spec is const, so the swap goes into a copy; format and userdata stay as
    // requested.
    SDL_AudioSpec observed = *desired;
    programCallback = desired->callback;
    observed.callback = observedCallback;
    return __real_SDL_OpenAudioDevice(device, iscapture, &observed, obtained, allowed_changes);
}
}
