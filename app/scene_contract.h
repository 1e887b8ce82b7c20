// The contract between the frame loop and the scenes, and the palette stage.
#pragma once

#include <cstdint>

#include "app/frame_buffer.h"

// Draws one frame into the viewport (its first of 64000 bytes).
using SceneHandler = void (*)(std::uint8_t* viewport);

// 0 on the first call after every scene change; a scene with first-frame work
// sets it to 1 and does that work.
extern std::uint8_t sceneInitialised;
// Animation steps to perform in this handler call; the loop sets it to 1
// before every call and the stepping scenes set it to 0 after their steps.
extern std::uint32_t stepCount;
// Raised by the beat cue, cleared by the scene that reacts to it.
extern std::uint32_t beatFlag;

// The palette stage: at most one pending palette, uploaded by the main loop
// right after the next present, so colours and pixels change together.
extern Palette stagingBuffer;
extern const Palette* stagedPalette;
extern std::uint8_t palettePending;

// Takes a copy of the palette at once; the last one staged in a frame wins.
void stagePalette(const Palette& source);

// Fills the viewport with 0 on every call.
void sceneBlank(std::uint8_t* viewport);
