/*
 * Builds the names of lost display connections and ends the program with one line on standard
 * error.
 */
#include "platform/linux/display_lost.h"

#include <X11/Xlib.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Xlib calls it once a connection breaks and ends the program if it returns.
int xServerLost(Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    // Never returns, so Xlib does not reach its own exit.
    endForLostDisplay(std::string("the X server ") + (name && *name ? name : "(unnamed)"));
}

}  // namespace

void endForLostDisplay(const std::string& what) {
    std::fprintf(stderr, "Display: lost the connection to %s; the show ends\n", what.c_str());
    std::fflush(stderr);
    // Skips exit handlers and static destructors, which might still use the dead connection; hence
    // the explicit flush before it.
    std::_Exit(1);
}

void watchForLostXServer() {
    XSetIOErrorHandler(xServerLost);
}

bool waylandConnectionLost(void* display) {
    return display && wl_display_get_error(static_cast<wl_display*>(display)) != 0;
}

std::string waylandCompositorName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::string("the Wayland compositor ") + (name && *name ? name : "wayland-0");
}
