// Whether a Wayland compositor offers a seat (a keyboard and pointer). SDL
// 2.26's Wayland video takes one for granted and crashes in its start-up
// without it, as under a compositor running headless, so the program asks
// first.
#pragma once

enum class WaylandSeat { noCompositor, seat, noSeat };

// Asks the compositor WAYLAND_DISPLAY names (wayland-0 when unset).
WaylandSeat waylandSeat();
