/*
 * Picks one of three players at init and keeps the choice in path_, through which player() hands
 * out the active one. Device 0 goes straight to silence; otherwise the sound server is tried
 * before SDL, unless the environment rules it out. Until a player is chosen, player() returns
 * null.
 */
#include "platform/linux/linux_sound.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/api/win32_api.h"

namespace {

std::string sdlDriverName() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "(none)";
}

// True when the environment asks for SDL's audio rather than the sound server.
bool soundForcedToSdl() {
    const char* value = std::getenv("DEMO_SOUND_SDL");
    // Unset, empty and "0" mean no; any other text, even "no", means yes.
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

BOOL LinuxSound::init(int device, DWORD frequency, DWORD flags, HWND window) {
    // A repeated init keeps the running player and ignores the new arguments until free() resets
    // the path.
    if (path_ != Path::none) return TRUE;
    if (device == 0) {
        silent_.init(device, frequency, flags, window);
        path_ = Path::silent;
        OutputDebugStringA("Sound: none; the show keeps the tune's pace by the system's clock");
        return TRUE;
    }
    // Why the server is not used; it ends up in the log line whether SDL then opens or fails.
    std::string tried;
    if (soundForcedToSdl()) {
        tried = "DEMO_SOUND_SDL is set";
    } else if (server_.init(device, frequency, flags, window)) {
        path_ = Path::server;
        OutputDebugStringA(("Sound: " + server_.description()).c_str());
        return TRUE;
    } else {
        tried = "no sound server answered: " + server_.failure();
    }
    if (sdl_.init(device, frequency, flags, window)) {
        path_ = Path::sdl;
        OutputDebugStringA(("Sound: playing through SDL's audio driver " + sdlDriverName() +
                            ", timed by its buffer requests (" + tried + ")")
                               .c_str());
        return TRUE;
    }
    const std::string line = "Sound: no sound device (" + tried +
                             "; SDL's audio opened no device: " + SDL_GetError() + ")";
    OutputDebugStringA(line.c_str());
    return FALSE;
}

SoundPlayer* LinuxSound::player() {
    if (path_ == Path::server) return &server_;
    if (path_ == Path::sdl) return &sdl_;
    if (path_ == Path::silent) return &silent_;
    return nullptr;
}

DWORD LinuxSound::channelGetPosition(DWORD handle) {
    // Calling an empty std::function would throw, so the hook is optional.
    if (beforePositionRead) beforePositionRead();
    return ChosenPlayer::channelGetPosition(handle);
}

BOOL LinuxSound::free() {
    server_.free();
    sdl_.free();
    silent_.free();
    path_ = Path::none;
    return TRUE;
}
