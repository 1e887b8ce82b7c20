// The show on Linux: SDL2 window and display, the module player for sound.
#include "app/program.h"
#include "platform/sdl/sdl_backends.h"

int main() {
    SdlBackends backends;
    return WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
}
