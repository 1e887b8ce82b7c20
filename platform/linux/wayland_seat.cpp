/*
 * Connects to the compositor just long enough to hear its list of globals, and looks for a seat
 * among them.
 */
#include "platform/linux/wayland_seat.h"

#include <wayland-client.h>

#include <cstring>

namespace {

void announce(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void withdraw(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener = {announce, withdraw};

}  // namespace

WaylandSeat waylandSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return WaylandSeat::noCompositor;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &seat);
    // The globals arrive as events, and announce runs only while this round trip dispatches them;
    // until then `seat` is false whatever the compositor offers.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return WaylandSeat::noCompositor;
    return seat ? WaylandSeat::seat : WaylandSeat::noSeat;
}
