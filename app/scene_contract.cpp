/*
 * Holds the state shared by the frame loop and the scenes; one global buffer backs every staged
 * palette, so the staged pointer stays valid until the upload.
 */
#include "app/scene_contract.h"

#include <cstring>

std::uint8_t sceneInitialised = 0;
std::uint32_t stepCount = 0;
std::uint32_t beatFlag = 0;

Palette stagingBuffer = {};
const Palette* stagedPalette = nullptr;
std::uint8_t palettePending = 0;

void stagePalette(const Palette& source) {
    stagedPalette = &stagingBuffer;
    stagingBuffer = source;
    palettePending = 1;
}

void sceneBlank(std::uint8_t* viewport) {
    std::memset(viewport, 0, kViewportSize);
}
