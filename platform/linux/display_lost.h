// A display connection lost mid-show: the Wayland compositor or the X server
// gone (a crash, a restart, a logout). Either is said in one line on standard
// error naming it, and the program ends with code 1, the same for both: the
// show cannot go on with nowhere to draw, and a normal end would hide it.
#pragma once

#include <string>

// Says `what` was lost and ends the program at once: nothing is left to
// close the window or the display on.
[[noreturn]] void endForLostDisplay(const std::string& what);

// From SDL's X11 video start on: a lost X server ends the program so.
void watchForLostXServer();

// Whether the Wayland connection `display` (a wl_display) has failed, and
// the compositor's name for the line.
bool waylandConnectionLost(void* display);
std::string waylandCompositorName();
