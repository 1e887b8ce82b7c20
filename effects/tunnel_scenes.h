// The tunnels: a 256x256 texture looked up through the depth and angle of the tunnel maps,
// scrolled by two 8-bit offsets, at 160x100 cells of 2x2 pixels. The handlers are declared
// in effects/scenes.h.
#pragma once

#include <cstdint>

#include "app/frame_buffer.h"

// The frame the last tunnel call rendered, shown by the next call: the tunnels run one frame
// behind. Never cleared between scenes, so each tunnel scene opens on the last one's frame.
extern std::uint8_t TunnelBackBuffer[kViewportSize];
// Texture row and column offsets, shared by the four tunnel scenes and never reset.
extern std::uint8_t tunnelU;
extern std::uint8_t tunnelV;

// Black at both ends, so the texture's wrap from 255 to 0 shows no seam.
extern const Palette TunnelPalette;

// Each renders one frame into TunnelBackBuffer from the current tunnelU and tunnelV.
void renderTunnelA();
void renderTunnelB();
void renderTunnelC();
void renderPlasmaTunnel();
