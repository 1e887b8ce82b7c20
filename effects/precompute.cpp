// The effects' start-up: everything the scenes draw from is computed here once,
// before the first frame.
#include "effects/generated_maps.h"
#include "effects/pattern_palettes.h"
#include "effects/scenes.h"

void precomputeEffects() {
    generatePolarMaps(320, 200, RingsMap, RaysMap, SpiralMap);
    generateTunnelMaps(TunnelRingsMap, TunnelRaysMap, TunnelSpiralMap);
    generateCircleTexture();
    generateSaddleTexture();
    composeLogoRings();
    composePictureRays();
    // The first scene shows the rings in the picture's colours; it loads none of its own.
    loadCurrentPalette(PicturePalette);
}
