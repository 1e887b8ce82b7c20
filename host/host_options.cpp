#include "host/host_options.h"

#include <cstring>
#include <optional>

HostOptions parseHostOptions(int argc, const char* const* argv) {
    HostOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--window") {
            options.windowed = true;
        } else if (argument == "--scale" || argument.rfind("--scale=", 0) == 0) {
            std::string name;
            if (argument != "--scale")
                name = argument.substr(8);
            else if (i + 1 < argc)
                name = argv[++i];
            const std::optional<PictureScale> scale = pictureScaleNamed(name);
            if (!scale) {
                options.action = HostOptions::Action::Usage;
                options.error = name.empty() ? "--scale takes integer or fill"
                                             : "--scale takes integer or fill, not " + name;
                return options;
            }
            options.scale = *scale;
            options.scaleGiven = true;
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
    return "usage: " + program + " [--window] [--scale integer|fill]\n" + "       " + program +
           " --help | --version\n";
}

std::string hostHelp(const std::string& program) {
#ifdef _WIN32
    // Windows: no switch between full screen and a window, and a second way to draw.
    return hostUsage(program) +
           "\n"
           "Plays SPIRALUX, a 256-colour demo: eighteen scenes in step with its own tune,\n"
           "about 130 seconds, full screen. Escape ends it.\n"
           "\n"
           "  --window   play in a window, the largest whole multiple of 320x240 that fits\n"
           "             the screen\n"
           "  --scale integer|fill\n"
           "             integer (the default): the largest whole multiple of 320x240 that\n"
           "             fits, centred between black bars, every pixel the same size;\n"
           "             fill: as large as the screen allows at 4:3, pixels of uneven size\n"
           "  --help     print this help and end\n"
           "  --version  print the version and end\n"
           "\n"
           "Where the display offers no 320x240 mode with 256 colours, or --scale is\n"
           "given, the picture is drawn into a window covering the screen, scaled as\n"
           "--scale says; DEMO_DISPLAY_GDI=1 in the environment asks for that way too.\n";
#else
    return hostUsage(program) +
           "\n"
           "Plays SPIRALUX, a 256-colour demo: eighteen scenes in step with its own tune,\n"
           "about 130 seconds, full screen. Escape ends it; Alt+Enter switches between\n"
           "full screen and a window.\n"
           "\n"
           "  --window   play in a window, the largest whole multiple of 320x240 that fits\n"
           "             the screen\n"
           "  --scale integer|fill\n"
           "             integer (the default): the largest whole multiple of 320x240 that\n"
           "             fits, centred between black bars, every pixel the same size;\n"
           "             fill: as large as the screen allows at 4:3, pixels of uneven size\n"
           "  --help     print this help and end\n"
           "  --version  print the version and end\n";
#endif
}

std::string hostVersion() {
    return std::string("spiralux ") + DEMO_VERSION + "\n";
}
