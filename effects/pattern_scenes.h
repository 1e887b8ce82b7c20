// State of the palette-cycled pattern scenes beyond the palettes.
#pragma once

#include <cstdint>

// The direction sceneSpiralGreetings cycles in; reversed on each of its beats.
extern std::uint32_t greetingsDirection;
// The ring value sceneDissolve clears next; 0 once all are cleared.
extern std::uint8_t dissolveLevel;
