// The command line of the show on this machine. The show itself reads
// nothing; these options only choose how its window starts, or print and end.
#pragma once

#include <string>

#include "platform/screen/picture_place.h"

struct HostOptions {
    enum class Action { Play, Help, Version, Usage };
    Action action = Action::Play;
    bool windowed = false;
    PictureScale scale = PictureScale::integer;
    bool scaleGiven = false;  // --scale was on the command line
    std::string error;        // what was wrong, when the action is Usage
};

HostOptions parseHostOptions(int argc, const char* const* argv);

// The name the program was started by, without its folder.
std::string programName(const char* argv0);

// What --help prints; the usage lines alone follow a wrong option.
std::string hostHelp(const std::string& program);
std::string hostUsage(const std::string& program);

// What --version prints.
std::string hostVersion();
