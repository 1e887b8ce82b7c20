// Writes the show's text, one word per beat, onto the spiral scenes.
#pragma once

#include <cstdint>

// The pixel area the writer draws into, 320 bytes per row; the viewport.
extern std::uint8_t* textTarget;

// Draws the next word of the text script.
void writeNextWord();
