// The show on this machine: SDL2 window and display, the module player for sound.
#include <SDL.h>

#include <iostream>

#include "app/program.h"
#include "host/sdl_options.h"
#include "platform/sdl_display.h"
#include "platform/sdl_sound.h"
#include "platform/sdl_window.h"

int main(int argc, char** argv) {
    const HostOptions options = parseHostOptions(argc, argv);
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    switch (options.action) {
        case HostOptions::Action::Help:
            std::cout << hostHelp(program);
            return 0;
        case HostOptions::Action::Version:
            std::cout << hostVersion();
            return 0;
        case HostOptions::Action::Usage:
            std::cerr << program << ": " << options.error << "\n" << hostUsage(program);
            return 2;
        case HostOptions::Action::Play:
            break;
    }
    int exitCode = 0;
    {
        SdlWindowSystem windows(options.windowed);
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
