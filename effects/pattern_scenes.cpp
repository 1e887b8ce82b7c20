// The scenes that draw a still picture once and animate it through the
// palette alone; three of them take a word of text on every beat.
#include "effects/pattern_scenes.h"

#include <cstring>

#include "app/scene_contract.h"
#include "effects/generated_maps.h"
#include "effects/pattern_palettes.h"
#include "effects/scenes.h"
#include "effects/word_writer.h"

std::uint32_t greetingsDirection = kCycleForward;
std::uint8_t dissolveLevel = 0;

namespace {

// True once per scene: on the first call after a scene change.
bool firstFrame() {
    if (sceneInitialised == 1) return false;
    sceneInitialised = 1;
    return true;
}

void showPicture(std::uint8_t* viewport, const std::uint8_t* picture) {
    std::memcpy(viewport, picture, kViewportSize);
}

// Written without branches over a viewport that cannot overlap the map, so
// the compiler turns it into a vector loop.
void clearRingLevel(std::uint8_t* __restrict viewport, std::uint8_t level) {
    const std::uint8_t* __restrict rings = RingsMap;
    for (std::uint32_t i = 0; i < kViewportSize; ++i)
        viewport[i] = rings[i] == level ? 0 : viewport[i];
}

void writeWordOnBeat() {
    writeNextWord();
    beatFlag = 0;
}

}  // namespace

void sceneRings(std::uint8_t* viewport) {
    // No palette of its own: start-up left the picture's palette loaded.
    if (firstFrame()) showPicture(viewport, RingsMap);
    PaletteCycler(kCycleForward);
}

void scenePictureRays(std::uint8_t* viewport) {
    if (firstFrame()) {
        loadCurrentPalette(PicturePalette);
        showPicture(viewport, PictureRaysImage);
    }
    PaletteCycler(kCycleForward);
}

void sceneLogoRings(std::uint8_t* viewport) {
    if (firstFrame()) {
        loadCurrentPalette(LogoPalette);
        showPicture(viewport, LogoRingsImage);
    }
    PaletteCycler(kCycleForward);
}

void sceneSpiralText(std::uint8_t* viewport) {
    if (firstFrame()) {
        textTarget = viewport;
        showPicture(viewport, SpiralMap);
        loadCurrentPalette(TextPalette);
    }
    PaletteCycler(kCycleForward);
    // The words accumulate over the spiral.
    if (beatFlag) writeWordOnBeat();
}

void sceneSpiralGreetings(std::uint8_t* viewport) {
    if (firstFrame()) {
        showPicture(viewport, SpiralMap);
        loadCurrentPalette(TextPalette);
    }
    PaletteCycler(greetingsDirection);
    // One name at a time, and the colours turn back with every name.
    if (beatFlag) {
        showPicture(viewport, SpiralMap);
        greetingsDirection ^= 1;
        writeWordOnBeat();
    }
}

void sceneSpiralCredits(std::uint8_t* viewport) {
    if (firstFrame()) {
        showPicture(viewport, SpiralMap);
        loadCurrentPalette(TextPalette);
    }
    PaletteCycler(kCycleBackward);
    if (beatFlag) writeWordOnBeat();
}

void sceneDissolve(std::uint8_t* viewport) {
    // Keeps the credits' picture and palette; clears one ring value per frame.
    if (firstFrame()) dissolveLevel = kRingFirst;
    PaletteCycler(kCycleBackward);
    if (dissolveLevel == 0) return;
    clearRingLevel(viewport, dissolveLevel);
    ++dissolveLevel;  // 255 wraps to 0: done
}
