/*
 * Turns the argument list into a HostOptions and builds the texts that answer it. parseHostOptions
 * neither prints nor exits: it returns an action plus, for a wrong option, an error text, and the
 * platform's entry code acts on them. That code passes programName's result into the usage and
 * help texts, so they show the name the program was started by. The functions share no state, so
 * they can be called in any order, even before main, as the Windows installer does.
 */
#include "host/host_options.h"

#include <cstring>
#include <optional>

// Options take effect from left to right, so a repeated --scale keeps its last value. A wrong
// argument returns at once and replaces a Help or Version already noted: --help --bogus ends as
// Usage.
HostOptions parseHostOptions(int argc, const char* const* argv) {
    HostOptions options;
    // Entry 0 is the program's name. With argc 0 or 1 the loop does not run and the defaults
    // stand, which means Play.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--window") {
            options.windowed = true;
        } else if (argument == "--scale" || argument.rfind("--scale=", 0) == 0) {
            // Both spellings end up in name: "--scale=fill" is cut after its 8-character prefix,
            // while a bare "--scale" takes the next argument and moves i past it, so that argument
            // is not parsed as an option itself. A bare "--scale" at the end leaves name empty.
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
            // Set even when the value equals the default: the Windows host draws through its
            // window presenter first once a scale is asked for, integer included.
            options.scaleGiven = true;
        } else if (argument == "--help" || argument == "--version") {
            // The first asked for is done, once the rest is known to be right.
            if (options.action == HostOptions::Action::Play)
                options.action =
                    argument == "--help" ? HostOptions::Action::Help : HostOptions::Action::Version;
        } else {
            options.action = HostOptions::Action::Usage;
            // rfind with position 0 can match only at the start, so this is a prefix test that
            // does not search the rest of the string.
            options.error = argument.rfind('-', 0) == 0 ? "unknown option " + argument
                                                        : "unexpected argument " + argument;
            return options;
        }
    }
    return options;
}

std::string programName(const char* argv0) {
    // Callers pass null when there is no argument 0, so this test must come before strrchr.
    if (!argv0 || !*argv0) return "spiralux";
    const char* slash = std::strrchr(argv0, '/');
#ifdef _WIN32
    // Windows paths may mix both separators, and the later one wins: C:/demo\show.exe gives
    // show.exe.
    if (const char* backslash = std::strrchr(argv0, '\\'); backslash > slash) slash = backslash;
#endif
    return slash ? slash + 1 : argv0;
}

std::string hostUsage(const std::string& program) {
    // Seven spaces match the width of "usage: ", which lines up the two program names.
    return "usage: " + program + " [--window] [--scale integer|fill]\n" + "       " + program +
           " --help | --version\n";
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
           "  --scale integer|fill\n"
           "             integer (the default): the largest whole multiple of 320x240 that\n"
           "             fits, centred between black bars, every pixel the same size;\n"
           "             fill: as large as the screen allows at 4:3, pixels of uneven size\n"
           "  --help     print this help and end\n"
           "  --version  print the version and end\n"
           "\n"
           "Where the display offers no 320x240 mode with 256 colours, or --scale is\n"
           "given, the picture is drawn into a window covering the screen, scaled as\n"
           "--scale says; DEMO_DISPLAY_GDI=1 in the environment asks for that way too.\n"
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
           "  --scale integer|fill\n"
           "             integer (the default): the largest whole multiple of 320x240 that\n"
           "             fits, centred between black bars, every pixel the same size;\n"
           "             fill: as large as the screen allows at 4:3, pixels of uneven size\n"
           "  --help     print this help and end\n"
           "  --version  print the version and end\n"
           "\n"
           "Environment, for comparing the ways it can take and for tests:\n"
           "  DEMO_SOUND_SDL=1               sound through SDL's audio, not the sound server\n"
           "  DEMO_DISPLAY_RENDERER=1        draw through an SDL renderer\n"
           "  DEMO_DISPLAY_FOLLOW_REFRESH=0  pace on the program's own 60 Hz clock\n"
           "  DEMO_DISPLAY_LOCK=1            a frame on every refresh, whatever the rate\n"
           "  DEMO_PRESENT_LOG=FILE          one line per refresh the display stamped\n";
#endif
}

std::string hostVersion() {
    // The std::string comes first because two C strings cannot be joined with +.
    return std::string("spiralux ") + DEMO_VERSION + "\n";
}
