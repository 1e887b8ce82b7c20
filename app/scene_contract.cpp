#include "app/scene_contract.h"

#include <cstring>

#include "app/program.h"
#include "display/display_device.h"

std::uint8_t* frameBuffer = nullptr;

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

void sceneEnd(std::uint8_t*) {
    std::memset(frameBuffer, 0, kFrameBufferSize);
    displayDevice.present(frameBuffer, 0, kScreenHeight);
    quitRequested = 1;
}
