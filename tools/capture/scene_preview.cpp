// Runs scenes without a display and writes the last frame as an indexed PNG,
// for looking at what a scene draws while building it.
//
//   scene-preview OUT.png SCENE:FRAMES[:BEATEVERY] ...
//
// SCENE is a row of the show's scene table, 0 to 17, as the timeline plays it.
// The scenes run one after another, FRAMES frames each, as the main loop runs
// them: stepCount 1 before every call, the staged palette taken after it, and
// a beat raised every BEATEVERY frames (from the scene's first frame) when given.
// The PNG holds the frame buffer's palette indices and the palette in force.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/frame_buffer.h"
#include "app/scene_contract.h"
#include "app/timeline.h"
#include "effects/scenes.h"
#include "tools/assets/png_io.h"

namespace {

void printUsage() {
    std::cerr << "usage: scene-preview OUT.png SCENE:FRAMES[:BEATEVERY] ...\n"
                 "SCENE is a row of the scene table, from the tune's start:\n";
    for (std::uint32_t i = 0; i + 1 < kSceneCount; ++i)
        std::cerr << "  " << i << "  order " << SceneTable[i].order << " row " << SceneTable[i].row
                  << "\n";
}

// The handler of scene table row `name`; none for the last row, which ends the program.
SceneHandler findScene(const std::string& name) {
    char* end = nullptr;
    const unsigned long row = std::strtoul(name.c_str(), &end, 10);
    if (name.empty() || *end != '\0' || row + 1 >= kSceneCount) return nullptr;
    return SceneTable[row].handler;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        printUsage();
        return 2;
    }
    static std::uint8_t pixels[kFrameBufferSize];
    frameBuffer = pixels;
    precomputeEffects();
    Palette shown = {};

    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto colon = argument.find(':');
        if (colon == std::string::npos) {
            std::cerr << "scene-preview: expected SCENE:FRAMES, got " << argument << "\n";
            return 2;
        }
        const SceneHandler handler = findScene(argument.substr(0, colon));
        if (!handler) {
            std::cerr << "scene-preview: no scene " << argument.substr(0, colon) << "\n";
            return 2;
        }
        const std::string rest = argument.substr(colon + 1);
        const int frames = std::atoi(rest.c_str());
        const auto beatColon = rest.find(':');
        const int beatEvery =
            beatColon == std::string::npos ? 0 : std::atoi(rest.c_str() + beatColon + 1);
        sceneInitialised = 0;
        for (int frame = 0; frame < frames; ++frame) {
            if (beatEvery > 0 && frame % beatEvery == 0) beatFlag = 1;
            stepCount = 1;
            handler(frameBuffer + kViewportOffset);
            if (palettePending) {
                shown = *stagedPalette;
                palettePending = 0;
            }
        }
    }

    IndexedImage image;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.indices.assign(frameBuffer, frameBuffer + kFrameBufferSize);
    for (std::size_t c = 0; c < kPaletteSize; ++c)
        image.palette[c] = static_cast<std::uint8_t>(shown[c] * 4);
    try {
        writeIndexedPng(argv[1], image);
    } catch (const std::exception& error) {
        std::cerr << "scene-preview: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
