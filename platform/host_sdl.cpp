// The show on this machine: SDL2 window and display, the module player for sound.
#include <SDL.h>

#include "app/program.h"
#include "platform/sdl_display.h"
#include "platform/sdl_sound.h"
#include "platform/sdl_window.h"

int main() {
    int exitCode = 0;
    {
        SdlWindowSystem windows;
        SdlDisplay display(windows);
        SdlSound sound;
        installWindowSystem(&windows);
        installDisplaySystem(&display);
        installSoundSystem(&sound);
        exitCode = WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
    }
    // Only once the backends have let go of their SDL objects.
    SDL_Quit();
    return exitCode;
}
