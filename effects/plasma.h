// The plasma texture that scenePlasmaTunnel maps onto its tunnel, rebuilt every frame.
#pragma once

#include <array>
#include <cstdint>

constexpr std::uint32_t kPlasmaTextureSize = 256 * 256;

// 256x256 texels, row-major; symmetric about its middle row and middle column.
extern std::uint8_t PlasmaTexture[kPlasmaTextureSize];
// Entry i = 128 + 127 sin(2 pi (i + 1) / 256), rounded: offset by one step like every sine table.
extern const std::array<std::uint8_t, 256> ByteSineTable;
// The phase of the plasma; it only moves while the plasma scene runs.
extern std::uint8_t plasmaPhase;
// The step count of the previous plasma frame: the phase steps taken at the next build.
extern std::uint32_t plasmaSpeed;

// Builds PlasmaTexture from the current plasmaPhase, then advances the phase by phaseSteps.
void buildPlasmaTexture(std::uint32_t phaseSteps);
