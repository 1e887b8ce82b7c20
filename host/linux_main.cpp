// The show on Linux: SDL2 window and display, the module player for sound.
// Before the show starts it reads its command line; the show itself reads nothing.
#include <iostream>

#include "app/program.h"
#include "host/host_options.h"
#include "platform/linux/linux_backends.h"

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
    LinuxBackends backends(options.windowed, options.scale);
    return WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
}
