#include "host/host_options.h"

#include <cstring>

HostOptions parseHostOptions(int argc, const char* const* argv) {
    HostOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--window") {
            options.windowed = true;
        } else if (argument == "--help") {
            options.action = HostOptions::Action::Help;
            return options;
        } else if (argument == "--version") {
            options.action = HostOptions::Action::Version;
            return options;
        } else {
            options.action = HostOptions::Action::Usage;
            options.error = argument.rfind('-', 0) == 0 ? "unknown option " + argument
                                                        : "unexpected argument " + argument;
            return options;
        }
    }
    return options;
}

std::string programName(const char* argv0) {
    if (!argv0 || !*argv0) return "spiralux";
    const char* slash = std::strrchr(argv0, '/');
#ifdef _WIN32
    if (const char* backslash = std::strrchr(argv0, '\\'); backslash > slash) slash = backslash;
#endif
    return slash ? slash + 1 : argv0;
}

std::string hostUsage(const std::string& program) {
    return "usage: " + program + " [--window]\n" + "       " + program + " --help | --version\n";
}

std::string hostHelp(const std::string& program) {
#ifdef _WIN32
    // Windows: a second way to draw, and the sound's way asked for in the environment.
    return hostUsage(program) +
           "\n"
           "Plays SPIRALUX, a 256-colour demo: eighteen scenes in step with its own tune,\n"
           "about 130 seconds, full screen. Escape ends it; Alt+Enter switches between\n"
           "full screen and a window.\n"
           "\n"
           "  --window   play in a window, the largest whole multiple of 320x240 that fits\n"
           "             the screen\n"
           "  --help     print this help and end\n"
           "  --version  print the version and end\n"
           "\n"
           "Where the display offers no 320x240 mode with 256 colours, the picture fills\n"
           "the screen at the largest whole multiple that fits, with black bars;\n"
           "DEMO_DISPLAY_GDI=1 in the environment asks for that way from the start.\n"
           "The sound goes through WASAPI, or waveOut where that does not start;\n"
           "DEMO_SOUND_WAVEOUT=1 asks for waveOut.\n";
#else
    return hostUsage(program) +
           "\n"
           "Plays SPIRALUX, a 256-colour demo: eighteen scenes in step with its own tune,\n"
           "about 130 seconds, full screen. Escape ends it; Alt+Enter switches between\n"
           "full screen and a window.\n"
           "\n"
           "  --window   play in a window, the largest whole multiple of 320x240 that fits\n"
           "             the screen\n"
           "  --help     print this help and end\n"
           "  --version  print the version and end\n";
#endif
}

std::string hostVersion() {
    return std::string("spiralux ") + DEMO_VERSION + "\n";
}
