/*
 * Installs the window, display and sound systems, and shuts SDL down in ~Library.
 */
#include "platform/sdl/sdl_backends.h"

#include <SDL.h>

SdlBackends::Library::~Library() {
    SDL_Quit();
}

SdlBackends::SdlBackends(bool windowed) : windows_(windowed) {
    installWindowSystem(&windows_);
    installDisplaySystem(&display_);
    installSoundSystem(&sound_);
}
