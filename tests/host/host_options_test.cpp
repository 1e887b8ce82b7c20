// The command line of the show's host on this machine, and the size of the
// window it opens when asked for one.
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/sdl_window_system.h"

namespace {

using Action = HostOptions::Action;

// The rows also fix which argument wins: a later --scale replaces an earlier one, the first of
// --help and --version decides the action, and an error overrides both. Options read before an
// error keep their effect, so --window followed by a stray argument still reports windowed.
TEST(HostOptions, EachCommandLineChoosesWhatTheProgramDoes) {
    constexpr PictureScale kWhole = PictureScale::integer, kFill = PictureScale::fill;
    // scaleGiven separates an explicit "--scale integer" from the default, which has the same
    // scale value.
    const struct {
        std::vector<const char*> arguments;
        Action action;
        bool windowed;
        PictureScale scale;
        bool scaleGiven;
        const char* error;
    } cases[] = {
        {{}, Action::Play, false, kWhole, false, ""},
        {{"--window"}, Action::Play, true, kWhole, false, ""},
        {{"--window", "--window"}, Action::Play, true, kWhole, false, ""},
        {{"--scale", "fill"}, Action::Play, false, kFill, true, ""},
        {{"--scale=fill", "--window"}, Action::Play, true, kFill, true, ""},
        {{"--scale", "integer"}, Action::Play, false, kWhole, true, ""},
        {{"--scale=fill", "--scale=integer"}, Action::Play, false, kWhole, true, ""},
        {{"--scale"}, Action::Usage, false, kWhole, false, "--scale takes integer or fill"},
        {{"--scale="}, Action::Usage, false, kWhole, false, "--scale takes integer or fill"},
        {{"--scale", "4"},
         Action::Usage,
         false,
         kWhole,
         false,
         "--scale takes integer or fill, not 4"},
        {{"--scale", "--window"},
         Action::Usage,
         false,
         kWhole,
         false,
         "--scale takes integer or fill, not --window"},
        {{"--help"}, Action::Help, false, kWhole, false, ""},
        {{"--window", "--version"}, Action::Version, true, kWhole, false, ""},
        {{"--help", "--window"}, Action::Help, true, kWhole, false, ""},
        {{"--version", "--help"}, Action::Version, false, kWhole, false, ""},
        // After --help or --version the rest is checked like any other.
        {{"--version", "--bogus"}, Action::Usage, false, kWhole, false, "unknown option --bogus"},
        {{"--help", "--bogus"}, Action::Usage, false, kWhole, false, "unknown option --bogus"},
        {{"--version", "extra"}, Action::Usage, false, kWhole, false, "unexpected argument extra"},
        {{"--bogus"}, Action::Usage, false, kWhole, false, "unknown option --bogus"},
        {{"-w"}, Action::Usage, false, kWhole, false, "unknown option -w"},
        {{"--window=yes"}, Action::Usage, false, kWhole, false, "unknown option --window=yes"},
        {{"--window", "show.s3m"},
         Action::Usage,
         true,
         kWhole,
         false,
         "unexpected argument show.s3m"},
    };
    for (const auto& c : cases) {
        // The program's path takes the first place, as in main. No null pointer follows the last
        // argument, so the parser has to stop by the count.
        std::vector<const char*> argv = {"/usr/games/spiralux"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Joins the arguments only to name the failing row in the output.
        std::string line;
        for (const char* argument : c.arguments) line += std::string(" ") + argument;
        SCOPED_TRACE(line);
        const HostOptions options = parseHostOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.windowed, c.windowed);
        EXPECT_EQ(options.scale, c.scale);
        EXPECT_EQ(options.scaleGiven, c.scaleGiven);
        EXPECT_EQ(options.error, c.error);
    }
}

// The name is what follows the last slash, and an empty path falls back to a fixed name.
TEST(HostOptions, MessagesNameTheProgramAsItWasStarted) {
    EXPECT_EQ(programName("/usr/games/spiralux"), "spiralux");
    EXPECT_EQ(programName("build/demo"), "demo");
    EXPECT_EQ(programName("spiralux"), "spiralux");
    EXPECT_EQ(programName(""), "spiralux");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this line.
    EXPECT_EQ(hostUsage("demo").rfind("usage: demo [--window] [--scale integer|fill]\n", 0), 0u);
    // The help begins with the usage, then explains every option.
    const std::string help = hostHelp("spiralux");
    EXPECT_EQ(help.rfind(hostUsage("spiralux"), 0), 0u);
    for (const char* option :
         {"--window", "--scale integer|fill", "--help", "--version", "Escape", "Alt+Enter"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// The expected sizes follow from a picture of 320 by 240 and the smaller of the two whole
// quotients, but at least 1. For 1366 by 768 these are 4 and 3, giving 960 by 720.
TEST(HostOptions, WindowIsTheLargestWholeMultipleOfThePictureThatFits) {
    const struct {
        int areaWidth, areaHeight, width, height;
    } cases[] = {
        {1920, 1080, 1280, 960},  // 4x: 5x would be 1200 rows
        {1920, 1040, 1280, 960},  // the same with a panel
        {1366, 768, 960, 720},    {1280, 1024, 1280, 960},
        {1024, 768, 960, 720},    {2560, 1440, 1920, 1440},  // exactly 6x in height
        {3840, 2160, 2880, 2160}, {960, 719, 640, 480},      // one row short of 3x
        {640, 480, 640, 480},     {639, 1200, 320, 240},     // width decides
        {300, 200, 320, 240},                                // smaller than the picture: still 1x
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight));
        const WindowSize size = windowedSize(c.areaWidth, c.areaHeight);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// x and y place the picture itself, inside the frame. With 1280 by 1024 and the openbox frame, 3x
// takes 962 by 745 framed; half the space left is 159 and 139, and adding the left and top margins
// gives 160 and 159.
TEST(HostOptions, FramedWindowIsCentredAndFitsTheAreaWithItsFrame) {
    // `none` has no initialiser, so it takes the defaults of WindowFrame. The first case needs
    // them to be zero: the picture fills the 1280 columns, and (1024 - 960) / 2 = 32.
    const WindowFrame none, openbox = {1, 1, 20, 5};  // left, right, top, bottom
    const struct {
        int areaX, areaY, areaWidth, areaHeight;
        WindowFrame frame;
        int x, y, width, height;
    } cases[] = {
        {0, 0, 1280, 1024, none, 0, 32, 1280, 960},
        // 1282 columns framed would not fit: 3x, the frame centred.
        {0, 0, 1280, 1024, openbox, 160, 159, 960, 720},
        {0, 0, 1920, 1080, openbox, 320, 67, 1280, 960},     // 985 rows framed still fit
        {0, 0, 1920, 985, openbox, 320, 20, 1280, 960},      // exactly
        {0, 0, 1920, 984, openbox, 480, 139, 960, 720},      // one row short
        {100, 40, 1280, 1024, openbox, 260, 199, 960, 720},  // an area that does not start at 0
        {0, 0, 300, 200, openbox, 1, 20, 320, 240},  // too small: still 1x, the title bar on screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight) + " frame " +
                     std::to_string(c.frame.top));
        // The area's origin is added after centring, so the case at 100, 40 is the second case
        // moved from 160, 159 to 260, 199. Where the framed window is larger than the area, the
        // space left counts as 0 and not as negative, which leaves just the margins 1 and 20.
        const WindowPlace place =
            windowedPlace(c.areaX, c.areaY, c.areaWidth, c.areaHeight, c.frame);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
        EXPECT_EQ(place.width, c.width);
        EXPECT_EQ(place.height, c.height);
    }
}

}  // namespace
